#pragma once

// The offset of the records' legal time from UTC, by whole day.

#include <array>
#include <cstddef>
#include <string_view>

namespace tavrolin {

// Offset of legal time from UTC in whole hours for the date "dd/mm/yyyy" at the start of `date`:
// 1 in winter, 2 in summer (from the last Sunday of March to the day before the last Sunday of
// October, decided per whole day). Characters 3 and 6 are not examined and anything after the
// 10th is ignored. The day is not checked. Throws RunError `"<piece>" is an invalid integer` for a
// piece that is not an integer and `"<date>" is not a valid date` for a month outside 1-12.
int HiverEteDate(std::string_view date);

// HiverEteDate of the date asked last, remembered: the records of a day share their date text,
// so the offset is worked out once a day instead of once a record. The same answers and the same
// errors as HiverEteDate.
class LegalTimeOffsets {
 public:
  int offset(std::string_view date) {
    date = date.substr(0, kDateSize);
    if (known_ && date == std::string_view(date_.data(), size_)) return offset_;
    offset_ = HiverEteDate(date);
    size_ = date.copy(date_.data(), kDateSize);
    known_ = true;
    return offset_;
  }

 private:
  static constexpr std::size_t kDateSize = 10;  // HiverEteDate looks no further
  std::array<char, kDateSize> date_{};
  std::size_t size_ = 0;
  bool known_ = false;
  int offset_ = 0;
};

}  // namespace tavrolin
