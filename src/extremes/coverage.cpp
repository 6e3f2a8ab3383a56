/*
 * Turns a record's legal stamp into an absolute UTC hour, then into one bit for each daily window.
 * A stamp that isn't real yields no hour and all-zero masks. The last masks are kept, so records
 * of the same hour and day J reuse them.
 */
#include "extremes/coverage.hpp"

#include <bit>

#include "base/calendar.hpp"
#include "base/day_windows.hpp"
#include "base/instant.hpp"

namespace tavrolin {

namespace {

static_assert(kRainWindow.start == kTempMaxWindow.start,
              "a record's hour in the rain's window is its hour in the maximum temperature's");

// The bit of `hour`, counted since 1970, in the window of day J.
HourMask bit_in_window(std::int64_t hour, const DayWindow& window, std::int64_t day_J) {
  const std::int64_t index =
      hour - std::chrono::floor<Hours>(window.start_on(day_J).time_since_epoch()).count();
  // If a window opened at hour 100, hour 103 would give index 3 and mask 8, while hours 99 and 124
  // would give 0.
  if (index < 0 || index >= kHoursPerWindow) return 0;
  return HourMask{1} << index;
}

}  // namespace

int hours_covered(HourMask hours) {
  return std::popcount(hours);
}

std::optional<std::int64_t> HourFinder::utc_hour(const RecordStamp& stamp) {
  if (!stamp.real) return std::nullopt;
  return std::chrono::floor<Hours>(stamp.instant().utc().time_since_epoch()).count();
}

RecordHours HourFinder::hours_of(const RecordStamp& stamp, std::int64_t day_J) {
  const std::optional<std::int64_t> hour = utc_hour(stamp);
  // Set before the early return, so after an unreal stamp in_last_hour stays false until a real
  // one is placed; the kept masks remain usable.
  have_last_ = hour.has_value();
  if (!hour) return {};
  last_day_ = stamp.day;
  last_hour_ = stamp.minutes / kMinutesPerHour;
  // Day J is compared too, because the same UTC hour takes different bits once the day moves on.
  if (have_hours_ && hours_.utc_hour == *hour && hours_day_J_ == day_J) return hours_;
  hours_ = {
      .TempMinJ = bit_in_window(*hour, kTempMinWindow, day_J),
      .TempMinJP1 = bit_in_window(*hour, kTempMinWindow, day_J + 1),
      .TempMaxJ = bit_in_window(*hour, kTempMaxWindow, day_J),
      .HumGustPressureJ = bit_in_window(*hour, kUtcDayWindow, day_J),
      .HumGustPressureJP1 = bit_in_window(*hour, kUtcDayWindow, day_J + 1),
      .utc_hour = *hour,
  };
  hours_day_J_ = day_J;
  have_hours_ = true;
  return hours_;
}

}  // namespace tavrolin
