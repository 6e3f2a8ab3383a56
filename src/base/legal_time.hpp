#pragma once

// The legal time of the records and its clock changes, the one home of that rule: one hour
// ahead of UTC in winter, two in summer, the clocks going forward on the last Sunday of March
// and back on the last Sunday of October, at 01 UTC. The summary decides a record's offset by
// its whole day; the logger's clock, which the checks and the sample exports follow, changes at
// the hour.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/instant.hpp"

namespace tavrolin {

inline constexpr int kWinterOffset = 1;
inline constexpr int kSummerOffset = 2;
// The clocks change at 01 UTC: at 02:00 winter time in March, which goes on at 03:00, and at
// 03:00 summer time in October, which goes back to 02:00, the hour 02:00-02:59 then stamped twice.
inline constexpr Hours kClockChangeUtc{1};
inline constexpr int kClockChangeLegalHour =
    static_cast<int>(kClockChangeUtc.count()) + kWinterOffset;

// The days of a year's two clock changes, counted from 01/01/1970: its last Sundays of March
// and of October.
struct ClockChanges {
  std::int64_t forward = 0;
  std::int64_t back = 0;
};
ClockChanges clock_changes(int year);

// Which change, if any, falls on a day counted from 01/01/1970.
enum class ClockChange { None, Forward, Back };
ClockChange clock_change_on(std::int64_t day);

// The offset of the logger's clock at a UTC instant: summer time from 01 UTC of the last Sunday
// of March to 01 UTC of the last Sunday of October.
int clock_offset_at(UtcMinutes t);

// The offset the logger's clock had when it wrote a stamp at legal hour `hour` of a day with
// the change `change`, the whole-day offset being `day_offset`: on the night of a change the
// stamps before it keep the day before's offset; of October's hour stamped twice, the first
// pass is summer time, the second, once `repeated_hour_begun`, winter time.
int stamp_offset(ClockChange change, int hour, bool repeated_hour_begun, int day_offset);

// Offset of legal time from UTC in whole hours for the date "dd/mm/yyyy" at the start of `date`:
// 1 in winter, 2 in summer (from the last Sunday of March to the day before the last Sunday of
// October, decided per whole day). Characters 3 and 6 are not examined and anything after the
// 10th is ignored. The day is not checked. Throws RunError `"<piece>" is an invalid integer` for a
// piece that is not an integer and `"<date>" is not a valid date` for a month outside 1-12.
int HiverEteDate(std::string_view date);

// HiverEteDate of a real date, given as its day counted from 01/01/1970.
int whole_day_offset(std::int64_t day);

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
