#pragma once

// Cells cut by a plain walk over every byte, the yardstick for the word-wise cutting.

#include <cstddef>
#include <string_view>
#include <vector>

namespace tavrolin::test {

inline std::vector<std::string_view> plain_cells(std::string_view line) {
  std::vector<std::string_view> cells;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ';') {
      cells.push_back(line.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  cells.push_back(line.substr(begin));
  return cells;
}

}  // namespace tavrolin::test
