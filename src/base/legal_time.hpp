#pragma once

// The offset of the records' legal time from UTC, by whole day, and the day a legal date is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrolin {

// Offset of legal time from UTC in whole hours for the date "dd/mm/yyyy" at the start of `date`:
// 1 in winter, 2 in summer (from the last Sunday of March to the day before the last Sunday of
// October, decided per whole day). Characters 3 and 6 are not examined and anything after the
// 10th is ignored. The day is not checked. Throws RunError `"<piece>" is an invalid integer` for a
// piece that is not an integer and `"<date>" is not a valid date` for a month outside 1-12.
int HiverEteDate(std::string_view date);

// A legal date read once for both of its uses: its offset and which day it is.
struct LegalDate {
  int offset = 0;        // HiverEteDate of the date
  std::int64_t day = 0;  // days since 01/01/1970; a day past the month's end counts on
};

// The same reading as HiverEteDate, with the same errors, giving the day as well.
LegalDate legal_date(std::string_view date);

// legal_date of the date asked last, remembered: the records of a day share their date text,
// so the date is worked out once a day instead of once a record. The same answers and the same
// errors as legal_date.
class LegalTimeOffsets {
 public:
  const LegalDate& date(std::string_view text) {
    text = text.substr(0, kDateSize);
    if (known_ && text == std::string_view(text_.data(), size_)) return date_;
    date_ = legal_date(text);
    size_ = text.copy(text_.data(), kDateSize);
    known_ = true;
    return date_;
  }
  int offset(std::string_view text) { return date(text).offset; }

 private:
  static constexpr std::size_t kDateSize = 10;  // legal_date looks no further
  std::array<char, kDateSize> text_{};
  std::size_t size_ = 0;
  bool known_ = false;
  LegalDate date_;
};

}  // namespace tavrolin
