/*
 * Collects the cells of a line as views into it, valid only while its bytes are, and copies a text
 * without spaces.
 */
#include "export/cells.hpp"

namespace tavrolin {

void split_cells(std::string_view line, std::vector<std::string_view>& cells) {
  cells.clear();
  for_each_cell(line, [&cells](std::size_t, std::string_view cell) { cells.push_back(cell); });
}

std::string without_spaces(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (c != ' ') result += c;
  }
  return result;
}

}  // namespace tavrolin
