#include "export/record.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "export/station_value.hpp"
#include "run/run_error.hpp"

namespace tavrolin {
namespace {

constexpr std::uint64_t kEveryByte(std::uint8_t byte) {
  return 0x0101010101010101ULL * byte;
}

// Bit 7 of each byte of `word` that is a ';', and no other bit: exact, unlike the shorter
// subtract-based test, so several separators in one word are all found.
std::uint64_t semicolon_bytes(std::uint64_t word) {
  const std::uint64_t x = word ^ kEveryByte(';');
  const std::uint64_t low7 = kEveryByte(0x7F);
  return ~(((x & low7) + low7) | x | low7);
}

// Lines of a wide export hold hundreds of cells, so separators are looked for eight bytes at a
// time.
std::size_t split_words(const char* data, std::size_t size, std::vector<std::string_view>& cells,
                        std::size_t& cell_begin) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      for (std::uint64_t hits = semicolon_bytes(word); hits != 0; hits &= hits - 1) {
        const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(hits) >> 3);
        cells.emplace_back(data + cell_begin, at - cell_begin);
        cell_begin = at + 1;
      }
    }
  }
  return i;
}

}  // namespace

void split_cells(std::string_view line, std::vector<std::string_view>& cells) {
  cells.clear();
  const char* const data = line.data();
  std::size_t cell_begin = 0;
  for (std::size_t i = split_words(data, line.size(), cells, cell_begin); i < line.size(); ++i) {
    if (data[i] == ';') {
      cells.emplace_back(data + cell_begin, i - cell_begin);
      cell_begin = i + 1;
    }
  }
  cells.emplace_back(data + cell_begin, line.size() - cell_begin);
}

void Record::assign(std::string_view line) {
  split_cells(line, cells_);
}

std::string_view Record::DateHeure() const {
  return cell(0).substr(0, 16);
}

std::string_view Record::DateLue() const {
  return DateHeure().substr(0, 10);
}

std::string_view Record::HeureLue() const {
  const std::string_view date_time = DateHeure();
  return date_time.size() > 11 ? date_time.substr(11, 5) : std::string_view{};
}

int Record::JourLu() const {
  return parse_integer(DateHeure().substr(0, 2));
}

int Record::TimeLu() const {
  const std::string_view time = HeureLue();
  const std::string_view minutes = time.size() > 3 ? time.substr(3, 2) : std::string_view{};
  const int hours = parse_integer(time.substr(0, 2));  // a bad hour is reported before the minute
  return hours * 60 + parse_integer(minutes);
}

std::optional<double> Record::value(std::size_t column) const {
  if (column >= cells_.size()) return std::nullopt;
  return read_station_value(cells_[column]);
}

}  // namespace tavrolin
