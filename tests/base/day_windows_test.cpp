#include "base/day_windows.hpp"

#include <gtest/gtest.h>

namespace tavrolin {
namespace {

TEST(DayWindow, CaptionNamesTheUtcHoursItRunsBetween) {
  const struct {
    DayWindow window;
    const char* hours;
  } cases[] = {
      {kTempMinWindow, "18–18"},        {kTempMaxWindow, "06–06"},
      {kRainWindow, "06–06"},           {kUtcDayWindow, "00–24"},
      {DayWindow{Hours{-24}}, "00–24"}, {DayWindow{Hours{23}}, "23–23"},
      {DayWindow{Hours{-1}}, "23–23"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_hours(c.window), c.hours) << c.window.start.count();
  }
}

// Day J's windows on the UTC line: the minimum temperature's opens the evening before, the
// maximum temperature's closes the morning after, each 24 hours long.
TEST(DayWindow, PlacedFromTheDaysMidnight) {
  const std::int64_t day = 19783;  // 2024-03-01
  EXPECT_EQ(day_of(kTempMinWindow.start_on(day)), day - 1);
  EXPECT_EQ(minute_of_day(kTempMinWindow.start_on(day)), Hours{18});
  EXPECT_EQ(kTempMinWindow.end_on(day), utc_midnight(day) + Hours{18});
  EXPECT_EQ(kTempMaxWindow.end_on(day), utc_midnight(day + 1) + Hours{6});
  EXPECT_EQ(kUtcDayWindow.end_on(day), utc_midnight(day + 1));
}

TEST(Instant, UtcIsTheLegalStampLessItsOffset) {
  // 1969-12-31 23:30 legal at +1, before the count starts: the day and minute still floor.
  const Instant before_1970{legal_midnight(0) - Minutes{30}, OffsetHours{1}};
  EXPECT_EQ(before_1970.utc(), utc_midnight(-1) + Hours{22} + Minutes{30});
  EXPECT_EQ(day_of(before_1970.legal), -1);
  EXPECT_EQ(minute_of_day(before_1970.legal), Hours{23} + Minutes{30});
  const Instant summer{legal_midnight(19783) + Hours{1}, OffsetHours{2}};
  EXPECT_EQ(day_of(summer.utc()), 19782);
  EXPECT_EQ(minute_of_day(summer.utc()), Hours{23});
}

}  // namespace
}  // namespace tavrolin
