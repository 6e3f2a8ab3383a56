// The charts' scales and series: round bounds that hold every value, and one entry per day with
// missing days as gaps.
#include "report/charts.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report_fixture.hpp"

namespace tavrolin::report_test {
namespace {

TEST(ChartScales, BoundsAreRoundStepsAroundTheValuesWithTheLeastSpan) {
  struct Case {
    std::string name;
    std::optional<double> low, high;
    double min_span;
    Scale scale;
  };
  for (const Case& c : {
           Case{"no value", std::nullopt, std::nullopt, 10, {0, 10, 5}},
           Case{"a narrow range widened about its middle", 4.2, 6.1, 10, {0, 12, 2}},
           Case{"a winter range across zero", -12.3, 8.4, 10, {-15, 10, 5}},
           Case{"on a step", -10, 10, 10, {-10, 10, 5}},
           Case{"pressure", 987.5, 1031.2, 10, {980, 1040, 10}},
           Case{"one value", 1013.0, 1013.0, 10, {1008, 1018, 2}},
       }) {
    SCOPED_TRACE(c.name);
    const Scale s = scale_around(c.low, c.high, c.min_span);
    EXPECT_DOUBLE_EQ(s.low, c.scale.low);
    EXPECT_DOUBLE_EQ(s.high, c.scale.high);
    EXPECT_DOUBLE_EQ(s.step, c.scale.step);
    if (c.low) {
      EXPECT_LE(s.low, *c.low);
      EXPECT_GE(s.high, *c.high);
      EXPECT_LE((s.high - s.low) / s.step, 8 + 1e-9);
    }
  }
}

TEST(ChartScales, TheTopOfTheScaleIsTheTopOfThePlot) {
  const Scale s{-10, 30, 10};
  EXPECT_DOUBLE_EQ(s.y(30), ChartFrame::kTop);
  EXPECT_DOUBLE_EQ(s.y(-10), ChartFrame::kHeight - ChartFrame::kBottom);
  EXPECT_DOUBLE_EQ(s.y(10), (ChartFrame::kTop + ChartFrame::kHeight - ChartFrame::kBottom) / 2);
}

// Tn and Tx share one axis; the rain has its own from zero, in steps of a fifth of its top.
TEST(ChartScales, TwoSeriesShareOneScaleAndRainStartsAtZero) {
  const MonthReport report = february_of({{.tn = "-3.5", .tx = "2.0", .rain = "12.4"},
                                          {.tn = "-8.1", .tx = "1.0", .rain = "0.0"},
                                          {.tn = "1.0", .tx = "11.6 p", .rain = "-"}});
  const Scale t = shared_scale(series_of(report, 0, Quantity::TempMin),
                               series_of(report, 0, Quantity::TempMax));
  EXPECT_DOUBLE_EQ(t.low, -10);
  EXPECT_DOUBLE_EQ(t.high, 15);
  const Scale rain = rain_scale_of(series_of(report, 0, Quantity::Rain));
  EXPECT_DOUBLE_EQ(rain.low, 0);
  EXPECT_DOUBLE_EQ(rain.high, 15);
  EXPECT_DOUBLE_EQ(rain.step, 3);
  const Scale dry = rain_scale_of(series_of(february_of({{.rain = "0.0"}}), 0, Quantity::Rain));
  EXPECT_DOUBLE_EQ(dry.high, 5);
}

TEST(ChartSeries, OneEntryPerDayMissingDaysEmptyPartialDaysKept) {
  const MonthReport report =
      february_of({{.pressure_min = "1001.2"}, {}, {.pressure_min = "998.0 p"}});
  const Series s = series_of(report, 2, Quantity::PressureMin);
  EXPECT_EQ(s.quantity, Quantity::PressureMin);
  ASSERT_EQ(s.days.size(), 3u);
  ASSERT_TRUE(s.days[0]);
  EXPECT_EQ(s.days[0]->text, "1001.2");
  EXPECT_FALSE(s.days[0]->partial());
  EXPECT_FALSE(s.days[1]);
  ASSERT_TRUE(s.days[2]);
  EXPECT_TRUE(s.days[2]->partial());
}

TEST(ChartSeries, DaysSitInTheMiddleOfTheirBands) {
  const double plot = ChartFrame::kWidth - ChartFrame::kLeft - ChartFrame::kRight;
  EXPECT_DOUBLE_EQ(day_x(1, 30), ChartFrame::kLeft + plot / 60);
  EXPECT_DOUBLE_EQ(day_x(30, 30), ChartFrame::kWidth - ChartFrame::kRight - plot / 60);
  EXPECT_DOUBLE_EQ(day_x(15, 29), ChartFrame::kLeft + plot / 2);
}

}  // namespace
}  // namespace tavrolin::report_test
