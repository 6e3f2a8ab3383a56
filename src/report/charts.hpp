#pragma once

// The report page's charts, as inline SVG: per ISS station the daily minimum and maximum
// temperature with the rain as bars against a second axis, per BAR station the daily minimum and
// maximum sea-level pressure; missing days as gaps, partial days as hollow marks outside the
// lines, days flagged by the checks with a ring that says why. Also the scales
// and the series they are drawn from.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "report/daily_values.hpp"
#include "report/html_writer.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

// The value a chart draws: the nearest double to the value shown, read from its text, since a
// value may be too large for a machine integer of tenths.
double value_of(const DailyValue& v);

// The drawing's size in SVG units and its margins around the plot. The axes' titles stand level
// above the plot, the left one from its left edge and the right one up to its right edge, so that
// no tick number meets them however large a narrow screen or the paper draws the text.
struct ChartFrame {
  static constexpr double kWidth = 720;
  static constexpr double kHeight = 360;
  static constexpr double kLeft = 56;
  static constexpr double kRight = 56;
  static constexpr double kTop = 44;
  // The baseline of the axes' titles.
  static constexpr double kTitleBaseline = 22;
  static constexpr double kBottom = 54;
};

// A linear scale from values to the plot's height, from `low` at its bottom to `high` at its top,
// with a tick every `step`.
struct Scale {
  double low = 0;
  double high = 10;
  double step = 5;

  // Finite for the values between the bounds, whatever the bounds.
  double y(double value) const;
  bool holds(double value) const { return value >= low && value <= high; }
  // The y of the value, or of the edge of the plot it lies beyond.
  double y_within(double value) const;
  // The ticks from `low` to `high`, kMostTicks at most whatever the step.
  std::size_t tick_count() const;
  double tick(std::size_t index) const { return low + static_cast<double>(index) * step; }
};

// Round scales have about eight steps; a scale made elsewhere is drawn with this many ticks at
// most.
inline constexpr std::size_t kMostTicks = 12;

// The farthest from zero that a scale reaches: a value beyond it, which no instrument gives, is
// drawn at the edge of the plot, and the scale's round bounds stay finite.
inline constexpr double kFarthestOnScale = 1e300;

// One series of a chart: a quantity's daily values, by day of the month.
struct Series {
  Quantity quantity = Quantity::TempMin;
  std::vector<std::optional<DailyValue>> days;  // index day - 1; nullopt: no value
};

Series series_of(const MonthReport& report, std::size_t station, Quantity quantity);

// Days first to last - 1 (indices of Series::days) that a line joins.
struct DayRun {
  std::size_t first = 0;
  std::size_t last = 0;
  bool operator==(const DayRun&) const = default;
};

// The runs of two days or more in a row whose values are present, not partial and on the scale: a
// partial day is drawn as a mark of its own, never joined into the line as if it were a full day,
// and a value off the scale as a mark at its edge.
std::vector<DayRun> line_runs(const Series& series, const Scale& scale);

// True when the scale runs from below zero to above it: a temperature chart then draws its
// 0 °C line.
bool crosses_zero(const Scale& scale);

// The unit of a quantity's values: "°C", "%", "km/h", "mm" or "hPa".
std::string_view unit_of(Quantity quantity);

// Round bounds around [low, high] (each brought within kFarthestOnScale), at least `min_span`
// apart, in at most eight steps of 1, 2 or 5 times a power of ten, 1 at least; from 0 to
// min_span without a value.
Scale scale_around(std::optional<double> low, std::optional<double> high, double min_span);

// The scale of two series drawn against one axis, 10 units high at least, from the values the
// checks did not flag as errors: one wild reading does not flatten the month into a line.
Scale shared_scale(const Series& first, const Series& second);

// Rain from 0 mm up to a multiple of 5 mm, 5 mm at least, in five steps, from the values the
// checks did not flag as errors.
Scale rain_scale_of(const Series& rain);

// The middle of the day's band along the plot's width.
double day_x(int day, int days_in_month);

// The pieces of a chart that other charts share: a line of the drawing, the left axis with its
// grid, the right axis, and the 0 line across the plot, drawn over the rain bars so that frost
// reads at a glance.
void write_line(HtmlWriter& svg, std::string_view css_class, double x1, double y1, double x2,
                double y2);
void write_left_axis(HtmlWriter& svg, const Scale& scale, std::string_view title,
                     std::string_view unit);
void write_right_axis(HtmlWriter& svg, const Scale& scale, std::string_view title,
                      std::string_view unit);
void write_zero_line(HtmlWriter& svg, const Scale& scale);

// The charts in a <figure> with their legend.
void write_iss_chart(HtmlWriter& html, const MonthReport& report, std::size_t station);
void write_bar_chart(HtmlWriter& html, const MonthReport& report, std::size_t station);

}  // namespace tavrolin
