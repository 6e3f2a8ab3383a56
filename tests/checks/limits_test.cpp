// The most a rain counter may rise over a gap: the greatest minute of rain measured for short
// gaps, the envelope of the greatest falls measured for durations of minutes to days beyond.
#include "checks/limits.hpp"

#include <gtest/gtest.h>

namespace tavrolin {
namespace {

const QuantityLimits& rain() {
  return kDefaultLimits[Reading::Rain];
}

// The world's greatest point falls lie under the limit, and not far under it: a limit that let
// twice the record through would pass a counter's jump for rain.
TEST(RiseLimit, HoldsTheGreatestFallsMeasuredForTheirDurations) {
  struct Case {
    double minutes;
    double greatest_measured_mm;
  };
  for (const Case c : {Case{1, 38}, Case{60, 305}, Case{12 * 60, 1144}, Case{24 * 60, 1825},
                       Case{48 * 60, 2493}}) {
    const double limit = rise_limit(rain(), c.minutes);
    EXPECT_GE(limit, c.greatest_measured_mm) << c.minutes << " min";
    EXPECT_LT(limit, 2 * c.greatest_measured_mm) << c.minutes << " min";
  }
  EXPECT_DOUBLE_EQ(rise_limit(rain(), 0), rise_limit(rain(), 1));  // at least a minute
  EXPECT_DOUBLE_EQ(rise_limit(rain(), 60), 422);
}

// Over gaps of whole minutes and between them, within a day and past it, a longer gap never
// allows less: the limit grows with the gap, with no step where it is worked out otherwise.
TEST(RiseLimit, GrowsWithTheGapWholeMinutesOrNot) {
  double before = 0;
  for (double minutes = 1; minutes <= 3000; minutes += 0.25) {
    const double limit = rise_limit(rain(), minutes);
    EXPECT_GE(limit, before) << minutes << " min";
    before = limit;
  }
}

}  // namespace
}  // namespace tavrolin
