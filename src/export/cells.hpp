#pragma once

// Cutting a line at its ';' separators, and removing spaces from a cell: the export's lines and
// the summary's own rows are cut the same way.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/structural_scan.hpp"

namespace tavrolin {

// Cuts `line` at every ';' into `cells` (cleared first; its capacity is reused). Empty cells are
// kept, the text after the last ';' is one more cell, an empty line gives one empty cell.
void split_cells(std::string_view line, std::vector<std::string_view>& cells);

// Calls `on_cell(index, cell)` for each cell of `line` as split_cells cuts it, in order, without
// storing them: a line may hold millions of cells.
template <class OnCell>
void for_each_cell(std::string_view line, OnCell on_cell);

// The text with every space (code 32) removed, wherever it stands.
std::string without_spaces(std::string_view text);

namespace detail {

// Calls `on_separator(position)` for every ';' in order, found by the structural scan a block at a
// time: the one way separators are found, whether a line comes with its bits or not.
template <class OnSeparator>
void find_separators(std::string_view line, OnSeparator on_separator) {
  constexpr std::size_t kBlock = 4096;
  std::uint64_t separators[kBlock / kBitsPerWord];
  std::uint64_t line_ends[kBlock / kBitsPerWord];
  for (std::size_t base = 0; base < line.size(); base += kBlock) {
    const std::size_t size = std::min(kBlock, line.size() - base);
    scan_structure(line.data() + base, size, separators, line_ends);
    for (std::size_t at = next_set_bit(separators, 0, size); at < size;
         at = next_set_bit(separators, at + 1, size)) {
      on_separator(base + at);
    }
  }
}

}  // namespace detail

template <class OnCell>
void for_each_cell(std::string_view line, OnCell on_cell) {
  const char* const data = line.data();
  std::size_t begin = 0;
  std::size_t index = 0;
  detail::find_separators(line, [&](std::size_t at) {
    on_cell(index++, std::string_view(data + begin, at - begin));
    begin = at + 1;
  });
  on_cell(index, std::string_view(data + begin, line.size() - begin));
}

}  // namespace tavrolin
