#include "export/record.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "base/integer.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "export/cells.hpp"

namespace tavrolin {
using detail::semicolon_bytes;
using detail::separator_count;

void Record::assign(std::string_view line) {
  if (line.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw RunError("line of " + std::to_string(line.size()) + " bytes is too long");
  }
  line_ = line;
  first_cell_size_ = std::min(line.find(';'), line.size());
  cut_ = false;
}

void Record::select_columns(std::span<const std::size_t> columns) {
  selected_.assign(columns.begin(), columns.end());
  std::erase(selected_, std::size_t{0});  // the first cell is found without cutting
  next_needed_.clear();
  if (selected_.empty()) return;
  const std::size_t last = *std::max_element(selected_.begin(), selected_.end());
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  next_needed_.assign(last, kNone);
  for (const std::size_t column : selected_) next_needed_[column - 1] = column - 1;
  for (std::size_t k = last - 1; k-- > 0;) {
    if (next_needed_[k] == kNone) next_needed_[k] = next_needed_[k + 1];
  }
  ends_.resize(std::max(ends_.size(), last));
}

// Only the ends of the cells before selected ones are stored. Eight bytes whose separators end
// none of them cost a count; in the others the separators before the next one needed are dropped
// one by one.
void Record::cut_selected() const {
  const std::size_t last = next_needed_.size() - 1;
  const char* const data = line_.data();
  std::uint32_t* const ends = ends_.data();
  std::size_t count = 0;  // index of the cell being read; at most `last` inside the loops
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::size_t next = next_needed_[0];  // the next cell whose end is needed
    for (; i + 8 <= line_.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      std::uint64_t hits = semicolon_bytes(word);
      const std::size_t after_word = count + separator_count(hits);
      // `last` is needed, so a word that ends no needed cell leaves `count` at most `last`.
      while (next < after_word) {
        for (std::size_t skip = next - count; skip != 0; --skip) hits &= hits - 1;
        ends[next] = static_cast<std::uint32_t>(i + (std::countr_zero(hits) >> 3));
        hits &= hits - 1;
        count = next + 1;
        if (count > last) {
          finish_selected_cut(count + 1, false);
          return;
        }
        next = next_needed_[count];
      }
      count = after_word;
    }
  }
  for (; i < line_.size(); ++i) {
    if (data[i] != ';') continue;
    if (next_needed_[count] == count) ends[count] = static_cast<std::uint32_t>(i);
    if (++count > last) {
      finish_selected_cut(count + 1, false);
      return;
    }
  }
  finish_selected_cut(count + 1, true);
}

void Record::finish_selected_cut(std::size_t cells_seen, bool whole_line) const {
  cell_count_ = cells_seen;
  count_exact_ = whole_line;
  partial_ = true;
  cut_ = true;
}

void Record::cut() const {
  std::uint32_t* ends = ends_.data();
  std::size_t capacity = ends_.size();
  std::size_t count = 0;
  auto end_cell = [&](std::size_t end) {
    if (count == capacity) {
      ends_.resize(capacity < 64 ? 64 : 2 * capacity);
      ends = ends_.data();
      capacity = ends_.size();
    }
    ends[count++] = static_cast<std::uint32_t>(end);
  };
  detail::find_separators(line_, end_cell);
  end_cell(line_.size());
  cell_count_ = count;
  cut_ = true;
  partial_ = false;
  count_exact_ = true;
}

// Every reading but a plain number in a selected cell.
double Record::other_reading(std::size_t column) const {
  constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
  if (column != 0 && !has_cell(column)) return kMissing;
  return read_station_value(cell(column)).value_or(kMissing);
}

std::string_view Record::DateHeure() const {
  return field_of(cell(0), kDateTimeField);
}

std::string_view Record::DateLue() const {
  return field_of(cell(0), kDateField);
}

std::string_view Record::HeureLue() const {
  return field_of(cell(0), kTimeField);
}

int Record::JourLu() const {
  return parse_integer(field_of(cell(0), kDayField));
}

int Record::TimeLu() const {
  const std::string_view date_time = cell(0);
  // A bad hour is reported before the minute.
  const int hours = parse_integer(field_of(date_time, kHourField));
  return hours * 60 + parse_integer(field_of(date_time, kMinuteField));
}

}  // namespace tavrolin
