#include "export/record.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "base/integer.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"

namespace tavrolin {

void Record::assign(std::string_view line) {
  own_separators_.resize(words_for(line.size()) + 1);
  own_line_ends_.resize(own_separators_.size());
  scan_structure(line.data(), line.size(), own_separators_.data(), own_line_ends_.data());
  assign(line, {own_separators_.data(), 0});
}

void Record::assign(std::string_view line, BufferScan separators) {
  if (line.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw RunError("line of " + std::to_string(line.size()) + " bytes is too long");
  }
  line_ = line;
  separators_ = separators;
  ahead_ = {};
  first_cell_size_ =
      next_set_bit(separators.words, separators.first_bit, separators.first_bit + line.size()) -
      separators.first_bit;
  cut_ = Cut::Uncut;
}

void Record::select_columns(std::span<const std::size_t> columns) {
  selected_.assign(columns.begin(), columns.end());
  std::erase(selected_, std::size_t{0});  // the first cell is found without cutting
  next_needed_.clear();
  if (separators_.words != nullptr) cut_ = Cut::Uncut;
  if (selected_.empty()) return;
  const std::size_t last = *std::max_element(selected_.begin(), selected_.end());
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  next_needed_.assign(last, kNone);
  for (const std::size_t column : selected_) next_needed_[column - 1] = column - 1;
  for (std::size_t k = last - 1; k-- > 0;) {
    if (next_needed_[k] == kNone) next_needed_[k] = next_needed_[k + 1];
  }
  ends_.resize(std::max(ends_.size(), last));
  // Up to the cell after the last selected one, which a cut that stops there counts: every cell
  // not selected is marked as left to reading(), so that a reading tells a selected cell by its
  // value alone.
  readings_.assign(last + 2, std::bit_cast<double>(kNotReadAtCut));
  // The line in hand is cut again for the new selection when a reading asks.
  if (separators_.words != nullptr) cut_ = Cut::Uncut;
}

namespace {

// The line offset of the last set bit of the `size` bits from `first_bit` on; 0 when there is
// none.
std::size_t last_set_bit(const std::uint64_t* words, std::size_t first_bit, std::size_t size) {
  std::size_t end = first_bit + size;
  while (end > first_bit) {
    const std::size_t w = (end - 1) / kBitsPerWord;
    std::uint64_t word = words[w];
    if (end % kBitsPerWord != 0) word &= (std::uint64_t{1} << (end % kBitsPerWord)) - 1;
    const std::size_t base = w * kBitsPerWord;
    if (base < first_bit) word &= ~std::uint64_t{0} << (first_bit - base);
    if (word != 0) return base + kBitsPerWord - 1 - std::countl_zero(word) - first_bit;
    end = base;
  }
  return 0;
}

// What cutting the selected cells of one line takes and fills.
struct SelectedCut {
  BufferScan separators;
  std::string_view line;
  const std::size_t* next_needed;  // see Record::next_needed_
  std::size_t last;                // the last index of next_needed
  std::uint32_t* ends;
  double* readings;
  double not_read;  // what a cell left to reading() gets
};

struct CutEnd {
  std::size_t cells_seen;
  bool whole_line;
};

// A plain number or the missing marker that fills its cell is read here, at once; anything else
// is left for the reading to look at, which raises its error only if some reading asks for it.
[[gnu::always_inline]] inline double read_cell_at_cut(const char* p, const char* end,
                                                      double not_read) {
  const char* stop = nullptr;
  double reading = 0.0;
  if (detail::read_short_decimal(p, end, reading, stop) && (stop == end || *stop == ';')) {
    return reading;
  }
  if (end - p >= 4 && std::memcmp(p, "----", 4) == 0 && (p + 4 == end || p[4] == ';')) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return not_read;
}

// Only the ends of the cells before selected ones are stored, each followed by reading the
// selected cell it begins. 64 bytes whose separators end none of them cost a count; in the
// others the separators before the next one needed are dropped one by one.
template <class DropLowest>
[[gnu::always_inline]] inline CutEnd cut_selected_cells(const SelectedCut& cut,
                                                        DropLowest drop_lowest) {
  const std::size_t size = cut.line.size();
  const char* const data = cut.line.data();
  const std::size_t* const next_needed = cut.next_needed;
  const std::size_t last = cut.last;
  std::uint32_t* const ends = cut.ends;
  double* const readings = cut.readings;
  const std::uint64_t* word_at = cut.separators.words + cut.separators.first_bit / kBitsPerWord;
  const std::size_t lead = cut.separators.first_bit % kBitsPerWord;
  std::uint64_t word = *word_at & (~std::uint64_t{0} << lead);
  // The line offset of the word's bit 0: below the line's start for the first word, where
  // unsigned arithmetic wraps round and back.
  std::size_t offset = std::size_t{0} - lead;
  // A cell that begins before the line's last separator is followed by one, which stops every
  // step of reading it as a number.
  const std::size_t last_separator =
      last_set_bit(cut.separators.words, cut.separators.first_bit, size);
  std::size_t count = 0;  // index of the cell being read; at most `last` inside the loop
  std::size_t next = next_needed[0];  // the next cell whose end is needed
  for (;;) {
    const std::size_t left = size - offset;  // the line's bytes from the word's bit 0 on
    if (left < kBitsPerWord) word &= (std::uint64_t{1} << left) - 1;
    const std::size_t after_word = count + static_cast<std::size_t>(std::popcount(word));
    // `last` is needed, so a word that ends no needed cell leaves `count` at most `last`.
    while (next < after_word) {
      word = drop_lowest(word, next - count);
      const std::size_t at = offset + static_cast<std::size_t>(std::countr_zero(word));
      ends[next] = static_cast<std::uint32_t>(at);
      word &= word - 1;
      double reading = 0.0;
      if (at >= last_separator || !detail::read_terminated_decimal(data + at + 1, reading)) {
        reading = read_cell_at_cut(data + at + 1, data + size, cut.not_read);
      }
      readings[next + 1] = reading;
      count = next + 1;
      if (count > last) return {count + 1, false};
      next = next_needed[count];
    }
    count = after_word;
    if (left <= kBitsPerWord) return {count + 1, true};
    word = *++word_at;
    offset += kBitsPerWord;
  }
}

// The `count` lowest set bits of `word` cleared, one by one.
std::uint64_t drop_lowest_bits(std::uint64_t word, std::size_t count) {
  for (; count != 0; --count) word &= word - 1;
  return word;
}

CutEnd cut_selected_cells_portable(const SelectedCut& cut) {
  return cut_selected_cells(cut, drop_lowest_bits);
}

#ifdef __x86_64__
// The same code where the processor counts and finds bits in one instruction each.
__attribute__((target("popcnt,bmi"))) CutEnd cut_selected_cells_bmi(const SelectedCut& cut) {
  return cut_selected_cells(cut, drop_lowest_bits);
}

// The count-th set bit found at once, whatever the count, where depositing bits is fast.
__attribute__((target("bmi2"))) inline std::uint64_t drop_lowest_bits_at_once(std::uint64_t word,
                                                                              std::size_t count) {
  return word & ~(_pdep_u64(std::uint64_t{1} << count, word) - 1);
}

__attribute__((target("popcnt,bmi,bmi2"))) CutEnd cut_selected_cells_pdep(const SelectedCut& cut) {
  return cut_selected_cells(cut, drop_lowest_bits_at_once);
}
#endif

CutEnd cut_selected_cells_on(CutPath path, const SelectedCut& cut) {
#ifdef __x86_64__
  if (path == CutPath::BmiWithDeposit) return cut_selected_cells_pdep(cut);
  if (path == CutPath::Bmi) return cut_selected_cells_bmi(cut);
#endif
  (void)path;
  return cut_selected_cells_portable(cut);
}

}  // namespace

void Record::cut_selected() const {
  const SelectedCut cut{separators_,
                        line_,
                        next_needed_.data(),
                        next_needed_.size() - 1,
                        ends_.data(),
                        readings_.data(),
                        std::bit_cast<double>(kNotReadAtCut)};
  const CutEnd end = cut_selected_cells_on(cut_path_, cut);
  finish_selected_cut(end.cells_seen, end.whole_line);
}

void Record::finish_selected_cut(std::size_t cells_seen, bool whole_line) const {
  cell_count_ = cells_seen;
  cut_ = whole_line ? Cut::SelectedWhole : Cut::Selected;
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
  // The separators' bits came with the line: every set bit of its range ends a cell.
  const std::size_t first = separators_.first_bit;
  const std::size_t end = first + line_.size();
  const std::uint64_t* const words = separators_.words;
  for (std::size_t at = next_set_bit(words, first, end); at < end;
       at = next_set_bit(words, at + 1, end)) {
    end_cell(at - first);
  }
  end_cell(line_.size());
  cell_count_ = count;
  cut_ = Cut::Full;
}

// Every reading but a plain number in a selected cell.
double Record::other_reading(std::size_t column) const {
  constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
  if (selected_cut() && column != 0 && !is_selected(column)) {
    const std::optional<std::string_view> text = passed_over_cell(column);
    return text ? read_station_value(*text).value_or(kMissing) : kMissing;
  }
  if (column != 0 && !has_cell(column)) return kMissing;
  return read_station_value(cell(column)).value_or(kMissing);
}

// A cell past the first that the selected cut passed over, found by counting the separators
// before it in the scan's bits from the nearest cell before it whose end the cut found, where a
// full cut would find the end of every cell for it; nullopt when the line has no such cell.
std::optional<std::string_view> Record::passed_over_cell(std::size_t index) const {
  std::size_t from = 0;         // where the counting starts, in the line
  std::size_t to_pass = index;  // the separators before the cell from there
  for (std::size_t j = std::min({index, next_needed_.size(), cell_count_ - 1}); j-- > 0;) {
    if (next_needed_[j] == j) {
      from = ends_[j] + std::size_t{1};
      to_pass = index - (j + 1);
      break;
    }
  }
  const std::size_t first_bit = separators_.first_bit;
  const std::size_t end_bit = first_bit + line_.size();
  const std::uint64_t* const words = separators_.words;
  std::size_t begin = first_bit + from;
  if (to_pass > 0) {
    if (begin >= end_bit) return std::nullopt;
    std::size_t w = begin / kBitsPerWord;
    std::uint64_t word = words[w] & (~std::uint64_t{0} << (begin % kBitsPerWord));
    for (;;) {
      const std::size_t base = w * kBitsPerWord;
      if (end_bit - base < kBitsPerWord) word &= (std::uint64_t{1} << (end_bit - base)) - 1;
      const auto count = static_cast<std::size_t>(std::popcount(word));
      if (count >= to_pass) {
        for (; to_pass > 1; --to_pass) word &= word - 1;
        begin = base + static_cast<std::size_t>(std::countr_zero(word)) + 1;
        break;
      }
      to_pass -= count;
      if (base + kBitsPerWord >= end_bit) return std::nullopt;
      word = words[++w];
    }
  }
  const std::size_t end = next_set_bit(words, begin, end_bit);
  return line_.substr(begin - first_bit, end - begin);
}

std::string_view Record::DateLue() const {
  return field_of(cell(0), kDateField);
}

std::string_view Record::HeureLue() const {
  return field_of(cell(0), kTimeField);
}

namespace {

// The usual two digits read at once; anything else, a sign or a short field, by parse_integer.
int two_digit_field(std::string_view text) {
  if (text.size() == 2) {
    const unsigned tens = static_cast<unsigned char>(text[0]) - unsigned{'0'};
    const unsigned units = static_cast<unsigned char>(text[1]) - unsigned{'0'};
    if (tens <= 9 && units <= 9) return static_cast<int>(tens * 10 + units);
  }
  return parse_integer(text);
}

}  // namespace

int Record::JourLu() const {
  return two_digit_field(field_of(cell(0), kDayField));
}

int Record::TimeLu() const {
  const std::string_view date_time = cell(0);
  // A bad hour is reported before the minute.
  const int hours = two_digit_field(field_of(date_time, kHourField));
  return hours * 60 + two_digit_field(field_of(date_time, kMinuteField));
}

}  // namespace tavrolin
