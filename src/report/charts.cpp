/*
 * Draws a month's daily values as SVG inside HTML figures. A chart first takes its series from the
 * report with series_of, derives a scale from them, then hands both to the writers, which append
 * to one HtmlWriter in painting order. Scale turns a value into a height and day_x a day into a
 * horizontal position, so marks, grid and axes line up. Values flagged as errors do not shape a
 * scale, so they may fall outside it and are then marked at the plot's edge. The small mark
 * writers each emit part of a tag, so their order matters.
 */
#include "report/charts.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "export/units.hpp"
#include "report/quality.hpp"
#include "report/whole_number.hpp"

namespace tavrolin {

// Called here for values with text: series_of has already turned an empty text into nullopt.
double value_of(const DailyValue& v) {
  return nearest_double(v.text);
}

namespace {

using F = ChartFrame;

// Widens [low, high] to the series' values, those flagged as errors left out.
void widen(std::optional<double>& low, std::optional<double>& high, const Series& series) {
  for (const auto& v : series.days) {
    // A suspect value still counts towards the bounds. With no usable value at all both stay
    // nullopt, which the scale functions handle.
    if (!v || v->flagged_error()) continue;
    const double x = value_of(*v);
    low = low ? std::min(*low, x) : x;
    high = high ? std::max(*high, x) : x;
  }
}

// The plot is 720 - 56 - 56 = 608 units wide, so a day of a 30-day month gets about 20.27. The
// number of days must not be zero.
double band_width(int days_in_month) {
  return (F::kWidth - F::kLeft - F::kRight) / days_in_month;
}

}  // namespace

void write_line(HtmlWriter& svg, std::string_view css_class, double x1, double y1, double x2,
                double y2) {
  svg.raw("<line class=\"").raw(css_class).raw("\" x1=\"").number(x1).raw("\" y1=\"").number(y1);
  svg.raw("\" x2=\"").number(x2).raw("\" y2=\"").number(y2).raw("\"/>\n");
}

void write_left_axis(HtmlWriter& svg, const Scale& scale, std::string_view title,
                     std::string_view unit) {
  for (std::size_t tick = 0; tick < scale.tick_count(); ++tick) {
    const double v = scale.tick(tick);
    const double y = scale.y(v);
    write_line(svg, "grid", F::kLeft, y, F::kWidth - F::kRight, y);
    // Text sits on its baseline, so 4 units down centres the digits on the grid line.
    svg.raw("<text x=\"").number(F::kLeft - 6).raw("\" y=\"").number(y + 4);
    svg.raw("\" text-anchor=\"end\">").number(v).raw("</text>\n");
  }
  svg.raw("<text class=\"axis-title\" x=\"0\" y=\"").number(F::kTitleBaseline);
  svg.raw("\" text-anchor=\"start\">").text(title).text(" (").text(unit).text(")");
  svg.raw("</text>\n");
}

// Draws no grid lines: those belong to the left scale, whose ticks need not fall at the same
// heights as these.
void write_right_axis(HtmlWriter& svg, const Scale& scale, std::string_view title,
                      std::string_view unit) {
  const double x = F::kWidth - F::kRight;
  write_line(svg, "axis", x, F::kTop, x, F::kHeight - F::kBottom);
  for (std::size_t tick = 0; tick < scale.tick_count(); ++tick) {
    const double v = scale.tick(tick);
    svg.raw("<text x=\"").number(x + 6).raw("\" y=\"").number(scale.y(v) + 4).raw("\">");
    svg.number(v).raw("</text>\n");
  }
  svg.raw("<text class=\"axis-title\" x=\"").number(F::kWidth).raw("\" y=\"");
  svg.number(F::kTitleBaseline).raw("\" text-anchor=\"end\">").text(title).text(" (").text(unit);
  svg.text(")").raw("</text>\n");
}

namespace {

void write_day_axis(HtmlWriter& svg, int days_in_month) {
  const double bottom = F::kHeight - F::kBottom;
  write_line(svg, "axis", F::kLeft, bottom, F::kWidth - F::kRight, bottom);
  // The left axis's upright line is drawn here; write_left_axis gives just its grid, numbers and
  // title.
  write_line(svg, "axis", F::kLeft, F::kTop, F::kLeft, bottom);
  for (int day = 1; day <= days_in_month; ++day) {
    // Labels 1, 5, 10, 15 and so on: a number under each day would be too crowded.
    if (day != 1 && day % 5 != 0) continue;
    svg.raw("<text x=\"").number(day_x(day, days_in_month)).raw("\" y=\"").number(bottom + 18);
    svg.raw("\" text-anchor=\"middle\">").number(day).raw("</text>\n");
  }
  svg.raw("<text class=\"axis-title\" x=\"").number((F::kLeft + F::kWidth - F::kRight) / 2);
  svg.raw("\" y=\"").number(F::kHeight - 6);
  svg.raw("\" text-anchor=\"middle\">").text("Day of the month").raw("</text>\n");
}

// A mark's data attributes, which tell a program what it shows.
void write_mark_data(HtmlWriter& svg, std::string_view quantity, int day, const DailyValue& v) {
  // The leading quote closes the class attribute that the caller left open, and data-value is left
  // open in turn: the caller's next piece must begin with a quote.
  svg.raw("\" data-quantity=\"").text(quantity).raw("\" data-day=\"").number(day);
  svg.raw("\" data-value=\"").text(v.text);
}

void write_mark_title(HtmlWriter& svg, int day, const DailyValue& v, std::string_view unit,
                      bool on_scale) {
  svg.raw("<title>").text("Day ").number(day).text(": ").text(v.text).text(" ").text(unit);
  if (v.partial()) svg.text(", partial");
  if (v.qc != Flag::None) svg.text(", ").text(flag_reason(v));
  if (!on_scale) svg.text(", off the scale");
  svg.raw("</title>");
}

// A mark's classes after its kind's: partial, flagged by the checks, and off the scale.
void write_mark_classes(HtmlWriter& svg, const DailyValue& v, bool on_scale) {
  // Each class starts with a space because it is appended to a class attribute already begun. This
  // must run before write_mark_data, which closes that attribute.
  if (v.partial()) svg.raw(" partial");
  if (v.qc != Flag::None) svg.raw(" qc-").raw(flag_name(v.qc));
  if (!on_scale) svg.raw(" off-scale");
}

// A value off the scale as a triangle on the edge it lies beyond, pointing out of the plot.
void write_edge_mark(HtmlWriter& svg, const Series& series, const Scale& scale, int day,
                     int days_in_month) {
  // The day must have a value, as the caller has checked; `day` counts from 1, the series from 0.
  const DailyValue& v = *series.days[static_cast<std::size_t>(day - 1)];
  const std::string_view name = quantity_name(series.quantity);
  const double x = day_x(day, days_in_month);
  const double edge = scale.y_within(value_of(v));
  // SVG's y grows downwards. Above the scale the tip is at 44, the plot's top, and the base at 53;
  // below it the tip is at 306 and the base at 297, so the triangle stays inside the plot.
  const double inwards = value_of(v) > scale.high ? 9 : -9;
  svg.raw("<path class=\"point ").text(name);
  write_mark_classes(svg, v, false);
  write_mark_data(svg, name, day, v);
  svg.raw("\" d=\"M").number(x).raw(" ").number(edge).raw(" L").number(x - 5).raw(" ");
  svg.number(edge + inwards).raw(" L").number(x + 5).raw(" ").number(edge + inwards);
  svg.raw(" Z\">");
  write_mark_title(svg, day, v, unit_of(series.quantity), false);
  svg.raw("</path>\n");
}

// The series as lines through its full days, and one point per day with a value.
void write_line_and_points(HtmlWriter& svg, const Series& series, const Scale& scale,
                           int days_in_month) {
  const std::string_view name = quantity_name(series.quantity);
  const auto& days = series.days;
  // Lines come first so that the points are painted over them. Each day of a run has a value on
  // the scale, so it is read without another check.
  for (const DayRun& run : line_runs(series, scale)) {
    svg.raw("<polyline class=\"line ").text(name).raw("\" points=\"");
    for (std::size_t d = run.first; d < run.last; ++d) {
      if (d != run.first) svg.raw(" ");
      svg.number(day_x(static_cast<int>(d + 1), days_in_month)).raw(",");
      svg.number(scale.y(value_of(*days[d])));
    }
    svg.raw("\"/>\n");
  }
  // Partial days and days alone between gaps belong to no run, so this mark is all that shows
  // them.
  for (std::size_t d = 0; d < days.size(); ++d) {
    if (!days[d]) continue;
    const DailyValue& v = *days[d];
    const int day = static_cast<int>(d + 1);
    if (!scale.holds(value_of(v))) {
      write_edge_mark(svg, series, scale, day, days_in_month);
      continue;
    }
    svg.raw("<circle class=\"point ").text(name);
    write_mark_classes(svg, v, true);
    write_mark_data(svg, name, day, v);
    svg.raw("\" cx=\"").number(day_x(day, days_in_month));
    // A flagged day's ring stands out around the point.
    svg.raw("\" cy=\"").number(scale.y(value_of(v))).raw("\" r=\"");
    svg.raw(v.qc == Flag::None ? "3.5" : "5.5").raw("\">");
    write_mark_title(svg, day, v, unit_of(series.quantity), true);
    svg.raw("</circle>\n");
  }
}

}  // namespace

// The height is not held within the plot, so call this only when crosses_zero is true: on a scale
// from 8 to 20, zero would land at about 481, below the whole drawing.
void write_zero_line(HtmlWriter& svg, const Scale& scale) {
  const double y = scale.y(0);
  write_line(svg, "zero", F::kLeft, y, F::kWidth - F::kRight, y);
}

namespace {

void write_rain_bars(HtmlWriter& svg, const Series& rain, const Scale& scale, int days_in_month) {
  const double band = band_width(days_in_month);
  for (std::size_t d = 0; d < rain.days.size(); ++d) {
    if (!rain.days[d]) continue;
    const DailyValue& v = *rain.days[d];
    const int day = static_cast<int>(d + 1);
    const bool on_scale = scale.holds(value_of(v));
    // A negative value is drawn as zero and one above the scale stops at the top, so the height is
    // not negative; on_scale, taken from the value itself, still marks both. On a scale from 0 to
    // 10, 4 mm runs from 201.2 down to 306.
    const double top = scale.y_within(std::max(0.0, value_of(v)));
    const double bottom = scale.y(0);
    svg.raw("<rect class=\"bar rain");
    write_mark_classes(svg, v, on_scale);
    write_mark_data(svg, quantity_name(Quantity::Rain), day, v);
    // The bar takes 0.6 of the band, centred on the day's point, which leaves a gap of 0.4 between
    // neighbours.
    svg.raw("\" x=\"").number(day_x(day, days_in_month) - band * 0.3);
    svg.raw("\" y=\"").number(top).raw("\" width=\"").number(band * 0.6);
    svg.raw("\" height=\"").number(bottom - top).raw("\">");
    write_mark_title(svg, day, v, unit_of(rain.quantity), on_scale);
    svg.raw("</rect>\n");
  }
}

void write_svg_open(HtmlWriter& svg, const MonthReport& report, std::size_t station,
                    std::string_view what) {
  svg.raw("<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ");
  svg.number(F::kWidth).raw(" ").number(F::kHeight).raw("\" role=\"img\" data-station=\"");
  // Stations count from 0 in the report and from 1 in the page's data. The svg element stays open
  // until write_svg_close.
  svg.number(static_cast<double>(station + 1)).raw("\"><title>").text(what).text(", ");
  svg.text(report.stations.TabNomStations[station]).raw("</title>\n");
}

// The flags that some mark of the series carries, and whether one is off the chart's scale.
struct ChartFlags {
  bool suspect = false;
  bool error = false;
  bool off_scale = false;

  // Call once per series, with the scale that series is drawn against; the results add up over the
  // calls.
  void add(const Series& series, const Scale& scale) {
    for (const auto& v : series.days) {
      suspect = suspect || (v && v->qc == Flag::Suspect);
      error = error || (v && v->qc == Flag::Error);
      off_scale = off_scale || (v && !scale.holds(value_of(*v)));
    }
  }
};

void write_legend(HtmlWriter& html, bool pressure, bool zero_line, const ChartFlags& flags) {
  html.raw("<ul class=\"legend\">");
  if (pressure) {
    html.raw("<li><span class=\"key max\"></span>daily maximum</li>");
    html.raw("<li><span class=\"key min\"></span>daily minimum</li>");
  } else {
    html.raw("<li><span class=\"key max\"></span>maximum temperature (Tx)</li>");
    html.raw("<li><span class=\"key min\"></span>minimum temperature (Tn)</li>");
    html.raw("<li><span class=\"key rain\"></span>rain (right axis)</li>");
  }
  // The keys for the zero line, the flags and the edge marks appear only if the chart has them;
  // the partial and no-mark entries are always there.
  if (zero_line)
    html.raw("<li><span class=\"key zero\"></span>").text("0 ").text(kCelsius).raw("</li>");
  html.raw("<li><span class=\"key partial\"></span>partial: fewer than 20 hours covered</li>");
  if (flags.error) html.raw("<li><span class=\"key qc-error\"></span>a check's error</li>");
  if (flags.suspect) html.raw("<li><span class=\"key qc-suspect\"></span>suspect to a check</li>");
  if (flags.off_scale) {
    html.raw("<li>").text("\u25b2 \u25bc off the scale: drawn at its edge").raw("</li>");
  }
  html.raw("<li>no mark: no value that day</li></ul>\n");
}

void write_svg_close(HtmlWriter& html, bool pressure, bool zero_line, const ChartFlags& flags) {
  html.raw("</svg>\n");
  write_legend(html, pressure, zero_line, flags);
  html.raw("</figure>\n");
}

}  // namespace

double Scale::y(double value) const {
  // The plot is 262 units high. `high` maps to 44 and `low` to 306; on a scale from 0 to 10, 5
  // maps to 175. The two bounds must differ, or the divisor is zero.
  const double plot = F::kHeight - F::kTop - F::kBottom;
  // Halves, exact in binary, keep the differences of any two finite values finite.
  return F::kTop + plot * (high / 2 - value / 2) / (high / 2 - low / 2);
}

double Scale::y_within(double value) const {
  return y(std::clamp(value, low, high));
}

std::size_t Scale::tick_count() const {
  // Dividing each bound before subtracting avoids overflow in high - low, and adding 0.5 rounds to
  // the nearest whole step. From 8 to 20 by 2 this is 6 steps, so 7 ticks.
  const double steps = std::floor(high / step - low / step + 0.5);
  // Written as a negation so that NaN, which a step of zero can give, also ends here.
  if (!(steps >= 0)) return 1;
  // The limit is tested before the cast, since converting a double too large for size_t is
  // undefined.
  return steps >= kMostTicks ? kMostTicks : static_cast<std::size_t>(steps) + 1;
}

Series series_of(const MonthReport& report, std::size_t station, Quantity quantity) {
  Series series{quantity, {}};
  series.days.reserve(report.days.size());
  for (const ReportDay& day : report.days) {
    const DailyValue& v = day.value(station, quantity);
    if (!v.text.empty()) {
      series.days.emplace_back(v);
    } else {
      series.days.emplace_back(std::nullopt);
    }
  }
  return series;
}

// With days full, full, missing, full, partial, full, full, full the runs are {0, 2} and {5, 8};
// the lone day 3 gets none.
std::vector<DayRun> line_runs(const Series& series, const Scale& scale) {
  const auto& days = series.days;
  const auto full = [&](std::size_t d) {
    return days[d] && !days[d]->partial() && scale.holds(value_of(*days[d]));
  };
  std::vector<DayRun> runs;
  for (std::size_t first = 0; first < days.size();) {
    std::size_t last = first;
    while (last < days.size() && full(last)) ++last;
    if (last - first >= 2) runs.push_back({first, last});
    // Day `last` is not full or is past the end, so the search resumes after it.
    first = last + 1;
  }
  return runs;
}

bool crosses_zero(const Scale& scale) {
  return scale.low < 0 && scale.high > 0;
}

std::string_view unit_of(Quantity quantity) {
  return quantity_description(quantity).unit;
}

namespace {

constexpr double kMostSteps = 8;

// The least of 1, 2, 5, 10, 20, 50... at which `span` takes kMostSteps steps at most, found in
// a few tries whatever the span.
double round_step(double span) {
  // The least power of ten, 1 at least, at which ten times it takes kMostSteps steps at most;
  // once more by ten should log10 round below it.
  double power = 1;
  // For a span of 300, 300 / 80 is 3.75, so power becomes 10; the loop then rejects 10 and 20 and
  // returns 50, which takes 6 steps.
  if (span > 10 * kMostSteps)
    power = std::pow(10.0, std::ceil(std::log10(span / (10 * kMostSteps))));
  if (span / power > 10 * kMostSteps) power *= 10;
  for (const double multiple : {1.0, 2.0, 5.0, 10.0}) {
    if (span / (multiple * power) <= kMostSteps) return multiple * power;
  }
  // Ten times the power suffices once span / power is at most 80, so the loop normally returns
  // before this.
  return 10 * power;
}

}  // namespace

Scale scale_around(std::optional<double> low, std::optional<double> high, double min_span) {
  if (!low || !high) return {0, min_span, min_span / 2};
  // Clamping first keeps hi - lo finite. It may also make both bounds equal, which the widening
  // below undoes.
  double lo = std::clamp(*low, -kFarthestOnScale, kFarthestOnScale);
  double hi = std::clamp(*high, -kFarthestOnScale, kFarthestOnScale);
  // Far from zero a few units are below the doubles' precision: a span of a trillionth of the
  // values at least keeps the bounds apart.
  const double least = std::max(min_span, std::max(std::fabs(lo), std::fabs(hi)) * 1e-12);
  // Widened evenly about the middle: 12.3 to 17.1 with a min_span of 10 becomes 9.7 to 19.7, then
  // step 2 and bounds 8 to 20.
  if (hi - lo < least) {
    const double middle = (lo + hi) / 2;
    lo = middle - least / 2;
    hi = middle + least / 2;
  }
  const double step = round_step(hi - lo);
  const double bottom = std::floor(lo / step) * step;
  // The scale is at least one step high even if both bounds round to the same multiple, as with
  // nothing but zeros and a min_span of 0.
  return {bottom, std::max(std::ceil(hi / step) * step, bottom + step), step};
}

Scale shared_scale(const Series& first, const Series& second) {
  std::optional<double> low;
  std::optional<double> high;
  widen(low, high, first);
  widen(low, high, second);
  return scale_around(low, high, 10);
}

Scale rain_scale_of(const Series& rain) {
  std::optional<double> low;
  std::optional<double> high;
  widen(low, high, rain);
  // A highest value of 12.4 gives a top of 15 and ticks every 3; a month without usable values
  // gives 5 and ticks every 1.
  const double top = std::max(5.0, std::ceil(std::min(high.value_or(0), kFarthestOnScale) / 5) * 5);
  return {0, top, top / 5};
}

double day_x(int day, int days_in_month) {
  return F::kLeft + (day - 0.5) * band_width(days_in_month);
}

void write_iss_chart(HtmlWriter& html, const MonthReport& report, std::size_t station) {
  const Series tn = series_of(report, station, Quantity::TempMin);
  const Series tx = series_of(report, station, Quantity::TempMax);
  const Series rain = series_of(report, station, Quantity::Rain);
  const Scale temperature = shared_scale(tn, tx);
  const Scale rain_scale = rain_scale_of(rain);
  const int days = report.days_in_month;
  html.raw("<figure>");
  write_svg_open(html, report, station, "Daily minimum and maximum temperature and rain");
  write_left_axis(html, temperature, "Temperature", kCelsius);
  write_right_axis(html, rain_scale, "Rain", kMillimetres);
  // SVG paints later elements over earlier ones, so the bars go over the grid but under the zero
  // line and the temperature lines.
  write_rain_bars(html, rain, rain_scale, days);
  const bool zero_line = crosses_zero(temperature);
  if (zero_line) write_zero_line(html, temperature);
  write_day_axis(html, days);
  write_line_and_points(html, tn, temperature, days);
  write_line_and_points(html, tx, temperature, days);
  ChartFlags flags;
  for (const Series* series : {&tn, &tx}) flags.add(*series, temperature);
  // Rain is tested against its own scale; against the temperature's it would be reported off the
  // scale wrongly.
  flags.add(rain, rain_scale);
  write_svg_close(html, false, zero_line, flags);
}

// Draws lines and points, not bars: the same steps as write_iss_chart with one axis, no rain and
// no zero line.
void write_bar_chart(HtmlWriter& html, const MonthReport& report, std::size_t station) {
  const Series low = series_of(report, station, Quantity::PressureMin);
  const Series high = series_of(report, station, Quantity::PressureMax);
  const Scale pressure = shared_scale(low, high);
  const int days = report.days_in_month;
  html.raw("<figure>");
  write_svg_open(html, report, station, "Daily minimum and maximum sea-level pressure");
  write_left_axis(html, pressure, "Sea-level pressure", kHectopascals);
  write_day_axis(html, days);
  write_line_and_points(html, low, pressure, days);
  write_line_and_points(html, high, pressure, days);
  ChartFlags flags;
  for (const Series* series : {&low, &high}) flags.add(*series, pressure);
  write_svg_close(html, true, false, flags);
}

}  // namespace tavrolin
