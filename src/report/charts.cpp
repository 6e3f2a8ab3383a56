/*
 * Turns a month's daily values into SVG charts, one figure per call, written straight to the
 * HtmlWriter. Each chart function first extracts its series, then derives the scales from them,
 * and then writes frame, axes, marks and legend in that order. SVG paints later elements over
 * earlier ones, so the order of the calls decides what covers what. Several helpers leave a tag or
 * an attribute open for the next one to finish, so they only work in the sequence used here.
 */
#include "report/charts.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "report/quality.hpp"
#include "report/units.hpp"
#include "report/whole_number.hpp"

namespace tavrolin {

double value_of(const DailyValue& v) {
  return nearest_double(v.text);
}

namespace {

using F = ChartFrame;

// Grows the bounds to take in the series, skipping days without a value. Both bounds are set by
// the first value met, so they are either both empty or both present, and several series can be
// passed through the same pair.
void widen(std::optional<double>& low, std::optional<double>& high, const Series& series) {
  for (const auto& v : series.days) {
    if (!v) continue;
    const double x = value_of(*v);
    low = low ? std::min(*low, x) : x;
    high = high ? std::max(*high, x) : x;
  }
}

// The plot's width shared equally among the days: 608 / 31, about 19.6 units, in a month of 31
// days.
double band_width(int days_in_month) {
  return (F::kWidth - F::kLeft - F::kRight) / days_in_month;
}

}  // namespace

void write_line(HtmlWriter& svg, std::string_view css_class, double x1, double y1, double x2,
                double y2) {
  svg.raw("<line class=\"").raw(css_class).raw("\" x1=\"").number(x1).raw("\" y1=\"").number(y1);
  svg.raw("\" x2=\"").number(x2).raw("\" y2=\"").number(y2).raw("\"/>\n");
}

namespace {
// Halfway between the plot's top at 16 and its bottom at 284, which is 150: the axis titles are
// centred and rotated about this height.
constexpr double kPlotMiddle = (F::kTop + F::kHeight - F::kBottom) / 2;
}  // namespace

void write_left_axis(HtmlWriter& svg, const Scale& scale, std::string_view title,
                     std::string_view unit) {
  // The half step of slack keeps the tick at the top even if the repeated additions drift slightly
  // above it, and is too small to let in a further tick.
  for (double v = scale.low; v <= scale.high + scale.step / 2; v += scale.step) {
    const double y = scale.y(v);
    write_line(svg, "grid", F::kLeft, y, F::kWidth - F::kRight, y);
    // SVG places text by its baseline, so the label goes 4 units lower to sit level with its grid
    // line.
    svg.raw("<text x=\"").number(F::kLeft - 6).raw("\" y=\"").number(y + 4);
    svg.raw("\" text-anchor=\"end\">").number(v).raw("</text>\n");
  }
  svg.raw("<text class=\"axis-title\" x=\"14\" y=\"").number(kPlotMiddle);
  svg.raw("\" text-anchor=\"middle\" transform=\"rotate(-90 14 ").number(kPlotMiddle);
  svg.raw(")\">").text(title).text(" (").text(unit).text(")").raw("</text>\n");
}

void write_right_axis(HtmlWriter& svg, const Scale& scale, std::string_view title,
                      std::string_view unit) {
  const double x = F::kWidth - F::kRight;
  write_line(svg, "axis", x, F::kTop, x, F::kHeight - F::kBottom);
  for (double v = scale.low; v <= scale.high + scale.step / 2; v += scale.step) {
    svg.raw("<text x=\"").number(x + 6).raw("\" y=\"").number(scale.y(v) + 4).raw("\">");
    svg.number(v).raw("</text>\n");
  }
  const double at = F::kWidth - 12;
  svg.raw("<text class=\"axis-title\" x=\"").number(at).raw("\" y=\"").number(kPlotMiddle);
  svg.raw("\" text-anchor=\"middle\" transform=\"rotate(90 ").number(at).raw(" ");
  svg.number(kPlotMiddle).raw(")\">").text(title).text(" (").text(unit).text(")");
  svg.raw("</text>\n");
}

namespace {

void write_day_axis(HtmlWriter& svg, int days_in_month) {
  const double bottom = F::kHeight - F::kBottom;
  write_line(svg, "axis", F::kLeft, bottom, F::kWidth - F::kRight, bottom);
  write_line(svg, "axis", F::kLeft, F::kTop, F::kLeft, bottom);
  for (int day = 1; day <= days_in_month; ++day) {
    // Labels day 1 and the multiples of five, so a month of 31 days reads 1, 5, 10 and so on up to
    // 30.
    if (day != 1 && day % 5 != 0) continue;
    svg.raw("<text x=\"").number(day_x(day, days_in_month)).raw("\" y=\"").number(bottom + 16);
    svg.raw("\" text-anchor=\"middle\">").number(day).raw("</text>\n");
  }
  svg.raw("<text class=\"axis-title\" x=\"").number((F::kLeft + F::kWidth - F::kRight) / 2);
  svg.raw("\" y=\"").number(F::kHeight - 6);
  svg.raw("\" text-anchor=\"middle\">").text("Day of the month").raw("</text>\n");
}

// A mark's data attributes, which tell a program what it shows.
void write_mark_data(HtmlWriter& svg, std::string_view quantity, int day, const DailyValue& v) {
  // The leading quote closes the class attribute that the caller left open, and data-value is left
  // open in its turn: whatever the caller writes next must begin with a quote.
  svg.raw("\" data-quantity=\"").text(quantity).raw("\" data-day=\"").number(day);
  svg.raw("\" data-value=\"").text(v.text);
}

// The tooltip repeats the value's own text rather than the double used for drawing, as in "Day 3:
// 12.4 °C, partial", and adds the reason when a check flagged the day.
void write_mark_title(HtmlWriter& svg, int day, const DailyValue& v, std::string_view unit) {
  svg.raw("<title>").text("Day ").number(day).text(": ").text(v.text).text(" ").text(unit);
  if (v.partial()) svg.text(", partial");
  if (v.qc != Flag::None) svg.text(", ").text(flag_reason(v));
  svg.raw("</title>");
}

// A mark's classes after its kind's: partial, and flagged by the checks.
void write_mark_classes(HtmlWriter& svg, const DailyValue& v) {
  // Written inside a class attribute that is still open, hence the leading spaces; it has to come
  // before write_mark_data, which closes that attribute.
  if (v.partial()) svg.raw(" partial");
  if (v.qc != Flag::None) svg.raw(" qc-").raw(flag_name(v.qc));
}

// The series as lines through its full days, and one point per day with a value.
void write_line_and_points(HtmlWriter& svg, const Series& series, const Scale& scale,
                           int days_in_month) {
  const std::string_view name = quantity_name(series.quantity);
  const auto& days = series.days;
  // A run holds only days with a value, so the days inside it are dereferenced without a test.
  for (const DayRun& run : line_runs(series)) {
    svg.raw("<polyline class=\"line ").text(name).raw("\" points=\"");
    for (std::size_t d = run.first; d < run.last; ++d) {
      if (d != run.first) svg.raw(" ");
      svg.number(day_x(static_cast<int>(d + 1), days_in_month)).raw(",");
      svg.number(scale.y(value_of(*days[d])));
    }
    svg.raw("\"/>\n");
  }
  // The points come after the lines so that they lie on top. This pass also covers the partial
  // days and the lone full days, which belong to no run and would otherwise not show at all.
  for (std::size_t d = 0; d < days.size(); ++d) {
    if (!days[d]) continue;
    const DailyValue& v = *days[d];
    const int day = static_cast<int>(d + 1);
    svg.raw("<circle class=\"point ").text(name);
    write_mark_classes(svg, v);
    write_mark_data(svg, name, day, v);
    svg.raw("\" cx=\"").number(day_x(day, days_in_month));
    // A flagged day's ring stands out around the point.
    svg.raw("\" cy=\"").number(scale.y(value_of(v))).raw("\" r=\"");
    svg.raw(v.qc == Flag::None ? "3.5" : "5.5").raw("\">");
    write_mark_title(svg, day, v, unit_of(series.quantity));
    svg.raw("</circle>\n");
  }
}

}  // namespace

// Scale::y does not clamp, so the line lands inside the plot only if the scale contains zero;
// write_iss_chart asks crosses_zero first.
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
    // Heights run downwards in SVG, so the bar's top has the smaller y. Raising a value below zero
    // to 0 keeps the rectangle's height from going negative, and a day of 0 mm still gets its
    // element, with no height.
    const double top = scale.y(std::max(0.0, value_of(v)));
    const double bottom = scale.y(0);
    svg.raw("<rect class=\"bar rain");
    write_mark_classes(svg, v);
    write_mark_data(svg, quantity_name(Quantity::Rain), day, v);
    // The bar takes the middle 60 % of the day's band: it starts 0.3 of a band left of the centre
    // and is 0.6 wide.
    svg.raw("\" x=\"").number(day_x(day, days_in_month) - band * 0.3);
    svg.raw("\" y=\"").number(top).raw("\" width=\"").number(band * 0.6);
    svg.raw("\" height=\"").number(bottom - top).raw("\">");
    write_mark_title(svg, day, v, unit_of(rain.quantity));
    svg.raw("</rect>\n");
  }
}

// Leaves the svg element open for the axes and marks; write_svg_close ends it. The station index
// counts from 0, while data-station counts from 1.
void write_svg_open(HtmlWriter& svg, const MonthReport& report, std::size_t station,
                    std::string_view what) {
  svg.raw("<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ");
  svg.number(F::kWidth).raw(" ").number(F::kHeight).raw("\" role=\"img\" data-station=\"");
  svg.number(static_cast<double>(station + 1)).raw("\"><title>").text(what).text(", ");
  svg.text(report.stations.TabNomStations[station]).raw("</title>\n");
}

// The flags that some mark of the series carries.
struct ChartFlags {
  bool suspect = false;
  bool error = false;

  // Adds to what earlier calls found and never clears it, so one object gathers the flags of all
  // the series in a chart.
  void add(const Series& series) {
    for (const auto& v : series.days) {
      suspect = suspect || (v && v->qc == Flag::Suspect);
      error = error || (v && v->qc == Flag::Error);
    }
  }
};

// The entries for flagged days appear only when some mark carries that flag, and the 0 °C entry
// only when the line was drawn. The partial and no-value entries are written for every chart.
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
  if (zero_line)
    html.raw("<li><span class=\"key zero\"></span>").text("0 ").text(kCelsius).raw("</li>");
  html.raw("<li><span class=\"key partial\"></span>partial: fewer than 20 hours covered</li>");
  if (flags.error) html.raw("<li><span class=\"key qc-error\"></span>a check's error</li>");
  if (flags.suspect) html.raw("<li><span class=\"key qc-suspect\"></span>suspect to a check</li>");
  html.raw("<li>no mark: no value that day</li></ul>\n");
}

// The legend is an HTML list, so it goes between the end of the drawing and the end of the figure.
// The figure's opening tag comes from the chart function, not from write_svg_open.
void write_svg_close(HtmlWriter& html, bool pressure, bool zero_line, const ChartFlags& flags) {
  html.raw("</svg>\n");
  write_legend(html, pressure, zero_line, flags);
  html.raw("</figure>\n");
}

}  // namespace

// The plot is 268 units high. On a scale from 0 to 10, the value 10 gives 16, 5 gives 150 and 0
// gives 284. The bounds must differ, or this divides by zero; scale_around with a positive span
// and rain_scale_of both see to that.
double Scale::y(double value) const {
  const double plot = F::kHeight - F::kTop - F::kBottom;
  return F::kTop + plot * (high - value) / (high - low);
}

// A day without a value still takes its place as nullopt: the drawing code derives the day number
// from the index, so leaving one out would shift all later marks to the left.
Series series_of(const MonthReport& report, std::size_t station, Quantity quantity) {
  Series series{quantity, {}};
  series.days.reserve(report.days.size());
  for (const ReportDay& day : report.days) {
    const DailyValue& v = day.value(station, quantity);
    if (v.tenths) {
      series.days.emplace_back(v);
    } else {
      series.days.emplace_back(std::nullopt);
    }
  }
  return series;
}

// With days 1 to 3 full, day 4 partial and day 5 full at the month's end, the result is the single
// run {0, 3}: day 5 alone makes no line.
std::vector<DayRun> line_runs(const Series& series) {
  const auto& days = series.days;
  const auto full = [&](std::size_t d) { return days[d] && !days[d]->partial(); };
  std::vector<DayRun> runs;
  for (std::size_t first = 0; first < days.size();) {
    std::size_t last = first;
    while (last < days.size() && full(last)) ++last;
    if (last - first >= 2) runs.push_back({first, last});
    // The day at `last` is either past the end or known not to be full, so the search resumes
    // after it; the extra one also moves it on when the run is empty.
    first = last + 1;
  }
  return runs;
}

// Both comparisons are strict: a scale that merely starts or ends at zero has that value on the
// plot's edge already.
bool crosses_zero(const Scale& scale) {
  return scale.low < 0 && scale.high > 0;
}

std::string_view unit_of(Quantity quantity) {
  switch (quantity) {
    case Quantity::TempMin:
    case Quantity::TempMax:
      return kCelsius;
    case Quantity::HumMin:
    case Quantity::HumMax:
      return kPercent;
    case Quantity::GustMax:
      return kKilometresPerHour;
    case Quantity::Rain:
      return kMillimetres;
    case Quantity::PressureMin:
    case Quantity::PressureMax:
      return kHectopascals;
  }
  return {};
}

// A span that is too small is widened evenly about its middle. For 3.2 to 8.4 with a min_span of
// 10, the bounds become 0.8 and 10.8, the step 2, and the scale runs from 0 to 12.
Scale scale_around(std::optional<double> low, std::optional<double> high, double min_span) {
  if (!low || !high) return {0, min_span, min_span / 2};
  double lo = *low;
  double hi = *high;
  if (hi - lo < min_span) {
    const double middle = (lo + hi) / 2;
    lo = middle - min_span / 2;
    hi = middle + min_span / 2;
  }
  double step = 1;
  // Takes the first step that divides the span into at most eight parts. If none does, the last
  // candidate, 100, stays, and the ticks become more numerous.
  for (const double candidate : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
    step = candidate;
    if ((hi - lo) / candidate <= 8) break;
  }
  // Rounding outwards to multiples of the step keeps every value inside the plot and may add a
  // part of a step at either end.
  return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

Scale shared_scale(const Series& first, const Series& second) {
  std::optional<double> low;
  std::optional<double> high;
  widen(low, high, first);
  widen(low, high, second);
  return scale_around(low, high, 10);
}

// A highest day of 12.4 mm gives a top of 15 and a step of 3; a month without any value gives 5
// and 1.
Scale rain_scale_of(const Series& rain) {
  std::optional<double> low;
  std::optional<double> high;
  widen(low, high, rain);
  const double top = std::max(5.0, std::ceil(high.value_or(0) / 5) * 5);
  return {0, top, top / 5};
}

// Half a day is taken off to reach the band's centre: in a month of 31 days, day 1 lies at about
// 65.8 and day 31 at about 654.2.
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
  // The bars go first so that the zero line, the axes and the temperature lines are painted over
  // them.
  write_rain_bars(html, rain, rain_scale, days);
  const bool zero_line = crosses_zero(temperature);
  if (zero_line) write_zero_line(html, temperature);
  write_day_axis(html, days);
  write_line_and_points(html, tn, temperature, days);
  write_line_and_points(html, tx, temperature, days);
  ChartFlags flags;
  for (const Series* series : {&tn, &tx, &rain}) flags.add(*series);
  write_svg_close(html, false, zero_line, flags);
}

// Both series share one scale, as the temperatures do, but there is no second axis and no zero
// line, which the two constants passed to write_svg_close tell the legend.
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
  for (const Series* series : {&low, &high}) flags.add(*series);
  write_svg_close(html, true, false, flags);
}

}  // namespace tavrolin
