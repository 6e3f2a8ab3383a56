#pragma once

// Completeness of the daily values: in which UTC clock hours of its 24-hour window each value
// had a reading, counted while the walk applies the records.

#include <cstdint>
#include <optional>

#include "base/day_windows.hpp"
#include "base/record_stamp.hpp"

namespace tavrolin {

// Bit h stands for hour h of a 24-hour window, counted in UTC from the window's start.
using HourMask = std::uint32_t;

inline constexpr int kHoursPerWindow = static_cast<int>(kWindowLength / Hours{1});

// The number of hours a mask covers, 0 to 24.
int hours_covered(HourMask hours);

// The hours of one station's windows of day J in which a record applied to the day carried a
// reading of the quantity. Counted only when the walk is asked to (all zero otherwise).
struct DayCoverage {
  HourMask TempMin = 0;  // kTempMinWindow
  HourMask TempMax = 0;  // kTempMaxWindow
  HourMask Pluie = 0;    // kRainWindow, counted with the maximum temperature's hours
  HourMask Hum = 0;      // kUtcDayWindow; both humidity extremes read the same cell
  HourMask Raf = 0;      // kUtcDayWindow
  HourMask BarSea = 0;   // kUtcDayWindow; both pressure extremes read the same cell

  bool operator==(const DayCoverage&) const = default;
};

// The same for the windows of day J+1 that open before day J is finished.
struct DayJP1Coverage {
  HourMask TempMin = 0;
  HourMask Hum = 0;
  HourMask Raf = 0;
  HourMask BarSea = 0;
};

// The bit of each window of day J and day J+1 that one record falls in; 0 for a window it lies
// outside, as the limit record that opens a day does for the day before.
struct RecordHours {
  HourMask TempMinJ = 0;
  HourMask TempMinJP1 = 0;
  HourMask TempMaxJ = 0;  // and the rain
  HourMask HumGustPressureJ = 0;
  HourMask HumGustPressureJP1 = 0;
  std::int64_t utc_hour = 0;  // hours since 1970-01-01 00:00 UTC

  bool operator==(const RecordHours&) const = default;
};

// Places records in the windows of day J, a day given as days since 1970-01-01. A record's
// legal stamp is taken back to UTC with the walk's own offset (HiverEteDate of its date), so
// that the hours counted are those of the windows the walk cut.
class HourFinder {
 public:
  // Hours since 1970-01-01 00:00 UTC of the record's stamp; nullopt when its first cell holds no
  // real "dd/mm/yyyy hh:nn" date and time (an empty line, say), which then covers no hour.
  static std::optional<std::int64_t> utc_hour(const RecordStamp& stamp);

  RecordHours hours_of(const RecordStamp& stamp, std::int64_t day_J);

  // Whether the stamp holds the date and hour of the last record placed, whose hours it then
  // shares; never for a record without a real stamp.
  bool in_last_hour(const RecordStamp& stamp) const {
    return stamp.real && have_last_ && stamp.day == last_day_ &&
           stamp.minutes / kMinutesPerHour == last_hour_;
  }

 private:
  static constexpr int kMinutesPerHour = 60;
  // The legal date and hour of the last record placed, forgotten at a record without a real
  // stamp, and its bits for the day they were worked out for: records of one hour come in a row.
  bool have_last_ = false;
  std::int64_t last_day_ = 0;
  int last_hour_ = 0;
  RecordHours hours_;
  std::int64_t hours_day_J_ = 0;
  bool have_hours_ = false;
};

}  // namespace tavrolin
