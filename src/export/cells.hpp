#pragma once

// Cutting a line at its ';' separators, and removing spaces from a cell: the export's lines and
// the summary's own rows are cut the same way.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

constexpr std::uint64_t every_byte(std::uint8_t byte) {
  return 0x0101010101010101ULL * byte;
}

// Bit 7 of each byte of `word` that is a ';', and no other bit: exact, unlike the shorter
// subtract-based test, so several separators in one word are all found.
inline std::uint64_t semicolon_bytes(std::uint64_t word) {
  const std::uint64_t x = word ^ every_byte(';');
  const std::uint64_t low7 = every_byte(0x7F);
  return ~(((x & low7) + low7) | x | low7);
}

// The number of separators `semicolon_bytes` marked: each byte holds 0 or 1 once shifted, and
// one multiplication adds them all into the top byte (no population-count instruction needed).
inline std::size_t separator_count(std::uint64_t hits) {
  return static_cast<std::size_t>(((hits >> 7) * every_byte(1)) >> 56);
}

// Calls `on_separator(position)` for every ';' in order. Lines of a wide export hold hundreds of
// cells, so separators are looked for eight bytes at a time.
template <class OnSeparator>
void find_separators(std::string_view line, OnSeparator on_separator) {
  const char* const data = line.data();
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= line.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      for (std::uint64_t hits = semicolon_bytes(word); hits != 0; hits &= hits - 1) {
        on_separator(i + static_cast<std::size_t>(std::countr_zero(hits) >> 3));
      }
    }
  }
  for (; i < line.size(); ++i) {
    if (data[i] == ';') on_separator(i);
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
