#include "extremes/coverage.hpp"

#include <bit>
#include <cstring>
#include <string_view>

#include "base/calendar.hpp"
#include "base/day_windows.hpp"
#include "base/instant.hpp"
#include "base/legal_time.hpp"
#include "base/record_time.hpp"
#include "export/record.hpp"

namespace tavrolin {

namespace {

constexpr std::int64_t kHoursPerDay = Days{1} / Hours{1};
static_assert(kRainWindow.start == kTempMaxWindow.start,
              "a record's hour in the rain's window is its hour in the maximum temperature's");

// The bit of `hour`, counted since 1970, in the window of day J.
HourMask bit_in_window(std::int64_t hour, const DayWindow& window, std::int64_t day_J) {
  const std::int64_t index =
      hour - std::chrono::floor<Hours>(window.start_on(day_J).time_since_epoch()).count();
  if (index < 0 || index >= kHoursPerWindow) return 0;
  return HourMask{1} << index;
}

}  // namespace

int hours_covered(HourMask hours) {
  return std::popcount(hours);
}

std::optional<std::int64_t> HourFinder::utc_hour(const Record& record) {
  if (in_last_hour(record)) return utc_hour_;
  const std::string_view stamp = record.DateHeure();
  const std::optional<CivilDateTime> t = read_date_time(field_of(stamp, kDateTimeField));
  if (!t) {
    have_hour_ = false;
    return std::nullopt;
  }
  utc_hour_ = days_from_civil(t->year, t->month, t->day) * kHoursPerDay + t->hour -
              HiverEteDate(field_of(stamp, kDateField));
  std::memcpy(date_and_hour_, stamp.data(), sizeof date_and_hour_);
  have_hour_ = true;
  return utc_hour_;
}

bool HourFinder::in_last_hour(const Record& record) const {
  const std::string_view stamp = record.DateHeure();
  constexpr std::size_t kPrefix = sizeof date_and_hour_;
  return have_hour_ && stamp.size() >= kPrefix &&
         std::memcmp(date_and_hour_, stamp.data(), kPrefix) == 0;
}

RecordHours HourFinder::hours_of(const Record& record, std::int64_t day_J) {
  const std::optional<std::int64_t> hour = utc_hour(record);
  if (!hour) return {};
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
