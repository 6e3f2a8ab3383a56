#pragma once

// The windows the daily values are taken over, the one table of them: each is 24 hours long and
// fixed in UTC, placed from 00 UTC of its day J. The day walk cuts its limits from it, the
// coverage counts its hours in it, the checks' rain day and the report's flags and captions
// follow it.

#include <string>

#include "base/instant.hpp"

namespace tavrolin {

inline constexpr Minutes kWindowLength = Hours{24};

struct DayWindow {
  Minutes start{0};  // from 00 UTC of day J

  constexpr Minutes end() const { return start + kWindowLength; }
  // The window of day J, a day counted from 01/01/1970.
  constexpr UtcMinutes start_on(std::int64_t day_J) const { return utc_midnight(day_J) + start; }
  constexpr UtcMinutes end_on(std::int64_t day_J) const { return utc_midnight(day_J) + end(); }
};

// The minimum temperature: 18 UTC of day J-1 to 18 UTC of day J.
inline constexpr DayWindow kTempMinWindow{Hours{-6}};
// The maximum temperature: 06 UTC of day J to 06 UTC of day J+1.
inline constexpr DayWindow kTempMaxWindow{Hours{6}};
// The rain: the counter read last before 06 UTC of day J+1, the gauge's day starting at 06 UTC.
inline constexpr DayWindow kRainWindow{Hours{6}};
// The humidity, the gust and the sea-level pressure: 00 to 24 UTC of day J.
inline constexpr DayWindow kUtcDayWindow{Hours{0}};

// The UTC hours a window runs between, as the captions show them: "18–18", "06–06", "00–24".
std::string window_hours(const DayWindow& window);

}  // namespace tavrolin
