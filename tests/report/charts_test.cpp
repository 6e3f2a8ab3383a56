// The charts' scales and series: round bounds that hold every value, and one entry per day with
// missing days as gaps.
#include "report/charts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report_fixture.hpp"

namespace tavrolin::report_test {
namespace {

TEST(ChartScales, BoundsAreRoundStepsAroundTheValuesWithTheLeastSpan) {
  // One input range with the scale it must give. Both bounds are empty when there is no value at
  // all, and min_span is the least span the scale may have.
  struct Case {
    std::string name;
    std::optional<double> low, high;
    double min_span;
    Scale scale;
  };
  // 4.2 to 6.1 spans only 1.9, so it is widened to 10 about its middle, 5.15, giving 0.15 to
  // 10.15; steps of 2 then round it out to 0 and 12. For the pressures, steps of 5 would need ten
  // of them from 985 to 1035, so the step is 10.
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
    // Without values there is nothing to enclose, and the optionals must not be read.
    if (c.low) {
      EXPECT_LE(s.low, *c.low);
      EXPECT_GE(s.high, *c.high);
      // A scale has at most eight steps; the small margin absorbs the rounding of the division.
      EXPECT_LE((s.high - s.low) / s.step, 8 + 1e-9);
    }
  }
}

// Whatever a logger writes, a scale has finite round bounds, a handful of ticks and a finite y
// for every value, even when the checks are off and nothing leaves the wild value out.
TEST(ChartScales, WildValuesGiveFewTicksAndFiniteBounds) {
  struct Case {
    std::string name;
    double low, high;
  };
  constexpr double kMost = 1.7976931348623157e308;
  for (const Case& c : {
           Case{"1e9", 0, 1e9},
           Case{"1e12 in a winter", -12, 1e12},
           Case{"1e25", 1e25, 1e25},
           Case{"a 23-digit integer", 3.0, 12345678901234567890123.0},
           Case{"1e308 and -1e308", -1e308, 1e308},
           Case{"the largest doubles", -kMost, kMost},
           Case{"just past the farthest", kFarthestOnScale, 1e301},
       }) {
    SCOPED_TRACE(c.name);
    const Scale s = scale_around(c.low, c.high, 10);
    ASSERT_TRUE(std::isfinite(s.low) && std::isfinite(s.high) && s.step > 0);
    EXPECT_LE(s.low, std::max(c.low, -kFarthestOnScale));
    EXPECT_GE(s.high, std::min(c.high, kFarthestOnScale));
    EXPECT_LE(s.high / s.step - s.low / s.step, 8 + 1e-9);
    EXPECT_LE(s.tick_count(), kMostTicks);
    EXPECT_GE(s.tick_count(), 2u);
    EXPECT_DOUBLE_EQ(s.tick(s.tick_count() - 1), s.high);
    EXPECT_LT(s.y(s.high), s.y(s.low));
    EXPECT_DOUBLE_EQ(s.y_within(kMost), ChartFrame::kTop);
    EXPECT_DOUBLE_EQ(s.y_within(-kMost), ChartFrame::kHeight - ChartFrame::kBottom);
  }
  // A scale made by hand with a step too small for its span still draws a handful of ticks.
  EXPECT_EQ((Scale{0, 1e12, 1}).tick_count(), kMostTicks);
}

// A value flagged as an error by the checks leaves the scale as it would be without it.
TEST(ChartScales, ValuesFlaggedAsErrorsLeaveTheScaleOut) {
  MonthReport report = february_of({{.tn = "-3.5", .tx = "2.0", .rain = "12.4"},
                                    {.tn = "-8.1", .tx = "1000000000000.0", .rain = "900000.0"},
                                    {.tn = "1.0", .tx = "11.6", .rain = "0.0"}});
  flag(report.days, 2, 0, Quantity::TempMax, Flag::Error, QcTest::Range);
  flag(report.days, 2, 0, Quantity::Rain, Flag::Error, QcTest::Range);
  const Scale t = shared_scale(series_of(report, 0, Quantity::TempMin),
                               series_of(report, 0, Quantity::TempMax));
  EXPECT_DOUBLE_EQ(t.low, -10);
  EXPECT_DOUBLE_EQ(t.high, 15);
  EXPECT_DOUBLE_EQ(rain_scale_of(series_of(report, 0, Quantity::Rain)).high, 15);
  // Only suspect: it stays on the scale.
  flag(report.days, 2, 0, Quantity::TempMax, Flag::Suspect, QcTest::Spike);
  EXPECT_GE(
      shared_scale(series_of(report, 0, Quantity::TempMin), series_of(report, 0, Quantity::TempMax))
          .high,
      1e12);
}

TEST(ChartScales, TheTopOfTheScaleIsTheTopOfThePlot) {
  const Scale s{-10, 30, 10};
  // Heights in an SVG grow downwards, so the highest value gets the smallest y. The value 10 lies
  // halfway between -10 and 30 and must fall halfway down the plot.
  EXPECT_DOUBLE_EQ(s.y(30), ChartFrame::kTop);
  EXPECT_DOUBLE_EQ(s.y(-10), ChartFrame::kHeight - ChartFrame::kBottom);
  EXPECT_DOUBLE_EQ(s.y(10), (ChartFrame::kTop + ChartFrame::kHeight - ChartFrame::kBottom) / 2);
}

// Tn and Tx share one axis; the rain has its own from zero, in steps of a fifth of its top.
TEST(ChartScales, TwoSeriesShareOneScaleAndRainStartsAtZero) {
  const MonthReport report = february_of({{.tn = "-3.5", .tx = "2.0", .rain = "12.4"},
                                          {.tn = "-8.1", .tx = "1.0", .rain = "0.0"},
                                          {.tn = "1.0", .tx = "11.6 p", .rain = "-"}});
  // The shared range runs from Tn's -8.1 to Tx's 11.6, which steps of 5 round out to -10 and 15.
  // The 11.6 is a partial day's value, so partial days count for the scale too.
  const Scale t = shared_scale(series_of(report, 0, Quantity::TempMin),
                               series_of(report, 0, Quantity::TempMax));
  EXPECT_DOUBLE_EQ(t.low, -10);
  EXPECT_DOUBLE_EQ(t.high, 15);
  const Scale rain = rain_scale_of(series_of(report, 0, Quantity::Rain));
  EXPECT_DOUBLE_EQ(rain.low, 0);
  EXPECT_DOUBLE_EQ(rain.high, 15);
  EXPECT_DOUBLE_EQ(rain.step, 3);
  // A month without rain still needs an axis with some height, so the top is 5 and not 0.
  const Scale dry = rain_scale_of(series_of(february_of({{.rain = "0.0"}}), 0, Quantity::Rain));
  EXPECT_DOUBLE_EQ(dry.high, 5);
}

TEST(ChartSeries, OneEntryPerDayMissingDaysEmptyPartialDaysKept) {
  const MonthReport report =
      february_of({{.pressure_min = "1001.2"}, {}, {.pressure_min = "998.0 p"}});
  // Station 2 is the one that carries the pressure in this report. The empty day must keep its
  // place in the series, or the days after it would shift on the chart.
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
  // Each day has an equal band of the plot, and its mark sits half a band in: with 30 days that is
  // plot / 60 from either edge. Day 15 of 29 has 14 days on each side, so it sits at the centre.
  const double plot = ChartFrame::kWidth - ChartFrame::kLeft - ChartFrame::kRight;
  EXPECT_DOUBLE_EQ(day_x(1, 30), ChartFrame::kLeft + plot / 60);
  EXPECT_DOUBLE_EQ(day_x(30, 30), ChartFrame::kWidth - ChartFrame::kRight - plot / 60);
  EXPECT_DOUBLE_EQ(day_x(15, 29), ChartFrame::kLeft + plot / 2);
}

// Each day written "f" (full), "p" (partial) or "-" (missing).
Series series_written(std::string_view days) {
  Series s{Quantity::TempMin, {}};
  for (const char c : days) {
    if (c == '-') {
      s.days.emplace_back(std::nullopt);
    } else {
      DailyValue day;
      day.text = "0.1";
      day.time = "12:00";
      day.hours_covered = c == 'p' ? 19 : 24;
      s.days.push_back(day);
    }
  }
  return s;
}

TEST(ChartSeries, LinesJoinFullDaysOnlyNeverAPartialOne) {
  struct Case {
    std::string_view days;
    std::vector<DayRun> runs;
  };
  for (const Case& c : {
           Case{"", {}},
           Case{"f", {}},
           Case{"ff", {{0, 2}}},
           Case{"fff-ff", {{0, 3}, {4, 6}}},
           Case{"ffpff", {{0, 2}, {3, 5}}},
           Case{"fpf", {}},
           Case{"pp", {}},
           Case{"-ff-p-fff", {{1, 3}, {6, 9}}},
       }) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(line_runs(series_written(c.days), Scale{}), c.runs);
  }
}

TEST(ChartScales, TheZeroLineIsDrawnOnlyWhenTheScaleCrossesZero) {
  // The test is on the rounded scale, not on the raw values, so it must be strictly below zero at
  // one end and strictly above at the other.
  EXPECT_TRUE(crosses_zero(scale_around(-3.2, 6.0, 10)));
  EXPECT_FALSE(crosses_zero(scale_around(0.0, 12.0, 10)));  // zero is the bottom
  EXPECT_FALSE(crosses_zero(scale_around(-14.0, -2.5, 10)));
  EXPECT_FALSE(crosses_zero(scale_around(987.0, 1030.0, 10)));
}

// A winter month: the chart draws its 0 °C line, one partial day has no line to it, and every
// mark's title gives the value with its unit.
TEST(ChartDrawing, WinterChartHasItsZeroLinePartialDaysApartAndUnitsInTitles) {
  const MonthReport report = february_of({{.tn = "-3.5", .tx = "2.0", .rain = "1.2"},
                                          {.tn = "-8.1 p", .tx = "1.0", .rain = "0.0 p"},
                                          {.tn = "1.0", .tx = "4.6", .rain = "3.0"},
                                          {.tn = "0.5", .tx = "3.0", .rain = "0.2"}});
  HtmlWriter html;
  write_iss_chart(html, report, 0);
  const std::string svg = html.take();
  EXPECT_NE(svg.find("<line class=\"zero\""), std::string::npos);
  EXPECT_NE(svg.find("<title>Day 2: -8.1 °C, partial</title>"), std::string::npos);
  // A partial day with 0.0 mm of rain still gets its mark and title, so it cannot be mistaken for
  // a missing day.
  EXPECT_NE(svg.find("<title>Day 2: 0.0 mm, partial</title>"), std::string::npos);
  std::size_t titles = 0;
  for (std::size_t at = svg.find("<title>Day "); at != std::string::npos;
       at = svg.find("<title>Day ", at + 1)) {
    const std::string title = svg.substr(at, svg.find("</title>", at) - at);
    EXPECT_TRUE(title.find(" °C") != std::string::npos || title.find(" mm") != std::string::npos)
        << title;
    ++titles;
  }
  // Three quantities over four days, partial days included: each has a mark of its own, even where
  // no line reaches it.
  EXPECT_EQ(titles, 3u * 4u);
  // Tn's line joins days 3 and 4 only; Tx's all four days.
  const auto points_of = [&](std::string_view quantity) {
    const std::string open = "<polyline class=\"line " + std::string(quantity) + "\" points=\"";
    const std::size_t at = svg.find(open);
    // A second line of the same quantity would mean that a single day was drawn as a line or that
    // a run was split. When no line is found, at + 1 wraps round to 0 and the search simply finds
    // nothing again.
    EXPECT_EQ(svg.find(open, at + 1), std::string::npos) << quantity << ": one line";
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + open.size();
    return svg.substr(from, svg.find('"', from) - from);
  };
  const auto count_points = [](const std::string& points) {
    // Points are separated by one space, so there is one more point than spaces; empty text is
    // handled apart, or it would count as one point.
    return points.empty() ? 0 : std::count(points.begin(), points.end(), ' ') + 1;
  };
  // Day 1 of Tn is full but stands alone before the partial day 2, so it belongs to no line.
  EXPECT_EQ(count_points(points_of("temp_min")), 2);
  EXPECT_EQ(count_points(points_of("temp_max")), 4);
}

// A wild value flagged as an error is a triangle on the edge it lies beyond, its value in its
// title, out of the line; the chart stays the size of any other.
TEST(ChartDrawing, AValueOffTheScaleIsAMarkAtItsEdge) {
  MonthReport report = february_of({{.tn = "-3.5", .tx = "2.0", .rain = "1.2"},
                                    {.tn = "-8.1", .tx = "1e308", .rain = "1e25"},
                                    {.tn = "-1e308", .tx = "4.6", .rain = "3.0"},
                                    {.tn = "0.5", .tx = "3.0", .rain = "0.2"}});
  for (const Quantity q : {Quantity::TempMax, Quantity::Rain}) {
    flag(report.days, 2, 0, q, Flag::Error, QcTest::Range);
  }
  flag(report.days, 3, 0, Quantity::TempMin, Flag::Error, QcTest::Range);
  HtmlWriter html;
  write_iss_chart(html, report, 0);
  const std::string svg = html.take();
  EXPECT_LT(svg.size(), 20000u);
  const auto mark_of = [&](std::string_view quantity, int day) {
    const std::string data =
        "data-quantity=\"" + std::string(quantity) + "\" data-day=\"" + std::to_string(day) + "\"";
    const std::size_t at = svg.find(data);
    if (at == std::string::npos) return std::string();
    const std::size_t open = svg.rfind('<', at);
    return svg.substr(open, svg.find('\n', at) - open);
  };
  const std::string top = mark_of("temp_max", 2);
  EXPECT_TRUE(top.starts_with("<path class=\"point temp_max qc-error off-scale\"")) << top;
  EXPECT_NE(top.find(" d=\"M" + std::to_string(static_cast<int>(day_x(2, 29)))), std::string::npos)
      << top;
  const auto at = [](double y) { return " " + std::to_string(static_cast<int>(y)) + " L"; };
  constexpr double kPlotBottom = ChartFrame::kHeight - ChartFrame::kBottom;
  EXPECT_NE(top.find(at(ChartFrame::kTop)), std::string::npos) << top;  // its tip on the plot's top
  EXPECT_NE(
      top.find("<title>Day 2: " + std::string(report.days[1].value(0, Quantity::TempMax).text) +
               " °C, error: failed the range test, off the scale</title>"),
      std::string::npos)
      << top;
  const std::string bottom = mark_of("temp_min", 3);
  EXPECT_NE(bottom.find(at(kPlotBottom)), std::string::npos) << bottom;      // the plot's bottom
  EXPECT_NE(bottom.find(at(kPlotBottom - 9)), std::string::npos) << bottom;  // pointing down
  const std::string bar = mark_of("rain", 2);
  EXPECT_TRUE(bar.starts_with("<rect class=\"bar rain qc-error off-scale\"")) << bar;
  EXPECT_NE(bar.find("\" y=\"" + std::to_string(static_cast<int>(ChartFrame::kTop)) + "\""),
            std::string::npos)
      << bar;
  // Tx's line joins days 3 and 4 only, Tn's days 1 and 2; on-scale days keep their circles.
  const Series tn = series_of(report, 0, Quantity::TempMin);
  const Series tx = series_of(report, 0, Quantity::TempMax);
  const Scale scale = shared_scale(tn, tx);
  EXPECT_EQ(line_runs(tx, scale), (std::vector<DayRun>{{2, 4}}));
  EXPECT_EQ(line_runs(tn, scale), (std::vector<DayRun>{{0, 2}}));
  EXPECT_TRUE(mark_of("temp_max", 1).starts_with("<circle"));
  EXPECT_NE(svg.find("off the scale: drawn at its edge"), std::string::npos);
}

}  // namespace
}  // namespace tavrolin::report_test
