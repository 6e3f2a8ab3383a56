#include "report/page.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace tavrolin {

namespace {

constexpr std::string_view kMonthNames[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};

// An en dash, as in "days 1–31".
constexpr std::string_view kDash = "\xE2\x80\x93";

constexpr std::string_view kStyle = R"css(
:root { color-scheme: light; }
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif;
  margin: 0 auto; max-width: 60rem; padding: 1rem; color: #1b1b1b; background: #fff;
  line-height: 1.4; }
h1 { font-size: 1.7rem; margin: 0 0 .3rem; }
h2 { font-size: 1.3rem; margin: 2rem 0 .5rem; border-bottom: 2px solid #1b1b1b; }
h2 small { font-weight: normal; font-size: .9rem; color: #555; }
h3 { font-size: 1.05rem; margin: 1.2rem 0 .4rem; }
.state { display: inline-block; font-weight: 600; padding: .3rem .6rem; border-radius: .3rem; }
.state.complete { background: #dcefe0; }
.state.in-progress { background: #fdf0c8; }
.state.incomplete { background: #f9d6d3; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; font-size: .9rem; margin: .3rem 0; }
th, td { padding: .2rem .5rem; border-bottom: 1px solid #d4d4d4; text-align: left;
  vertical-align: top; }
th { background: #f2f2f2; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
tr.invalid td { color: #8a2b0d; }
tr.invalid td.verdict { font-weight: 600; }
td.partial { background: #fbd38d; font-weight: 600; }
td.missing { background: #e2e2e2; color: #5b5b5b; }
figure { margin: .5rem 0; }
svg.chart { display: block; width: 100%; height: auto; max-width: 48rem; }
.chart text { font-size: 12px; fill: #1b1b1b; }
.chart .grid { stroke: #dedede; stroke-width: 1; }
.chart .axis { stroke: #1b1b1b; stroke-width: 1; }
.chart polyline.line { fill: none; stroke-width: 2; }
.chart .temp_max, .chart .pressure_max { stroke: #c0392b; fill: #c0392b; }
.chart .temp_min, .chart .pressure_min { stroke: #1f5fa8; fill: #1f5fa8; }
.chart .bar { fill: #7fb8d8; stroke: none; }
.chart .bar.partial { fill: #fff; stroke: #2c7fb0; stroke-dasharray: 2 2; }
.chart .point.partial { fill: #fff; stroke-width: 2; stroke-dasharray: 2 1.5; }
.legend { font-size: .85rem; margin: .2rem 0 0; padding: 0; list-style: none; }
.legend li { display: inline-block; margin-right: 1rem; }
.key { display: inline-block; width: .9rem; height: .9rem; vertical-align: -.1rem;
  margin-right: .3rem; border-radius: .45rem; }
.key.max { background: #c0392b; } .key.min { background: #1f5fa8; }
.key.rain { background: #7fb8d8; border-radius: 0; }
.key.partial { background: #fff; border: 2px dashed #555; }
.notes { font-size: .85rem; color: #333; margin-top: 2rem; }
@media (max-width: 40rem) {
  body { padding: .5rem; }
  table { font-size: .8rem; }
  th, td { padding: .15rem .3rem; }
  .chart text { font-size: 20px; }
}
@media print {
  @page { size: A4; margin: 12mm; }
  body { max-width: none; padding: 0; font-size: 9.5pt; }
  section.station { break-before: page; }
  figure, table { break-inside: avoid; }
  .scroll { overflow: visible; }
  th { background: #eee; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  td.partial, td.missing, .state { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)css";

// How each figure reads for a person, and its unit.
struct FigureLabel {
  std::string_view name;
  std::string_view label;
  std::string_view unit;
};

constexpr std::array kFigureLabels = {
    FigureLabel{"temp_min_mean", "Mean of the daily minima",
                "\xC2\xB0"
                "C"},
    FigureLabel{"temp_max_mean", "Mean of the daily maxima",
                "\xC2\xB0"
                "C"},
    FigureLabel{"temp_mean", "Mean of (Tn + Tx) / 2",
                "\xC2\xB0"
                "C"},
    FigureLabel{"temp_max_highest", "Highest maximum",
                "\xC2\xB0"
                "C"},
    FigureLabel{"temp_min_lowest", "Lowest minimum",
                "\xC2\xB0"
                "C"},
    FigureLabel{"temp_min_highest", "Highest minimum",
                "\xC2\xB0"
                "C"},
    FigureLabel{"temp_max_lowest", "Lowest maximum",
                "\xC2\xB0"
                "C"},
    FigureLabel{"rain_total", "Rain total", "mm"},
    FigureLabel{"rain_wettest", "Wettest day", "mm"},
    FigureLabel{"rain_days_1mm", "Days with rain \xE2\x89\xA5 1.0 mm", "days"},
    FigureLabel{"rain_days_10mm", "Days with rain \xE2\x89\xA5 10.0 mm", "days"},
    FigureLabel{"days_tx_ge_25",
                "Days with Tx \xE2\x89\xA5 25.0 \xC2\xB0"
                "C",
                "days"},
    FigureLabel{"days_tx_ge_30",
                "Days with Tx \xE2\x89\xA5 30.0 \xC2\xB0"
                "C",
                "days"},
    FigureLabel{"days_tn_ge_20",
                "Days with Tn \xE2\x89\xA5 20.0 \xC2\xB0"
                "C",
                "days"},
    FigureLabel{"days_tn_lt_0",
                "Days with Tn < 0.0 \xC2\xB0"
                "C",
                "days"},
    FigureLabel{"days_tx_lt_0",
                "Days with Tx < 0.0 \xC2\xB0"
                "C",
                "days"},
    FigureLabel{"heating_degree_days",
                "Heating degree days, base 18 \xC2\xB0"
                "C",
                "\xC2\xB0"
                "C\xC2\xB7"
                "d"},
    FigureLabel{"cooling_degree_days",
                "Cooling degree days, base 18 \xC2\xB0"
                "C",
                "\xC2\xB0"
                "C\xC2\xB7"
                "d"},
    FigureLabel{"hum_min_lowest", "Lowest humidity", "%"},
    FigureLabel{"gust_max_highest", "Highest gust", "km/h"},
    FigureLabel{"pressure_min_lowest", "Lowest sea-level pressure", "hPa"},
    FigureLabel{"pressure_max_highest", "Highest sea-level pressure", "hPa"},
    FigureLabel{"pressure_mean", "Mean of (min + max) / 2", "hPa"},
};

FigureLabel label_of(std::string_view name) {
  for (const FigureLabel& l : kFigureLabels) {
    if (l.name == name) return l;
  }
  return {name, name, ""};
}

// The completeness table's columns: humidity minimum and maximum share one window and one count.
struct CoverageColumn {
  Quantity quantity;
  std::string_view heading;
};
constexpr std::array kIssColumns = {
    CoverageColumn{Quantity::TempMin,
                   "Tn<br>18\xE2\x80\x93"
                   "18"},
    CoverageColumn{Quantity::TempMax,
                   "Tx<br>06\xE2\x80\x93"
                   "06"},
    CoverageColumn{Quantity::Rain,
                   "Rain<br>06\xE2\x80\x93"
                   "06"},
    CoverageColumn{Quantity::HumMin,
                   "Humidity<br>00\xE2\x80\x93"
                   "24"},
    CoverageColumn{Quantity::GustMax,
                   "Gust<br>00\xE2\x80\x93"
                   "24"},
};
constexpr std::array kBarColumns = {
    CoverageColumn{Quantity::PressureMin,
                   "Pressure<br>00\xE2\x80\x93"
                   "24"},
};

// Appends the pieces: a page is built from many small ones, and a chain of + would make a
// string of each step.
void append(std::string& text, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) text += piece;
}

// Chart coordinates to two decimals, through the double's own digits.
std::string number_text_of_double(double value) {
  std::array<char, 32> buffer{};
  const double rounded = std::round(value * 100.0) / 100.0;
  char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded + 0.0,
                                  std::chars_format::fixed, 2)
                        .ptr;
  std::string text(buffer.data(), end);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

// Below this many hundredths the double nearest a number of hundredths is so close to it that
// two decimals write it exactly.
constexpr double kHundredthsLimit = 1e12;

// Chart coordinates: two decimals are finer than a pixel. Written from the whole number of
// hundredths, which come to the same text without formatting a double, as a page has thousands.
void append_number(std::string& text, double value) {
  const double hundredths = std::round(value * 100.0);
  if (!(std::fabs(hundredths) < kHundredthsLimit)) {
    text += number_text_of_double(value);
    return;
  }
  const auto whole = static_cast<long long>(hundredths);
  if (whole < 0) text += '-';
  const unsigned long long magnitude = whole < 0 ? 0 - static_cast<unsigned long long>(whole)
                                                 : static_cast<unsigned long long>(whole);
  text += std::to_string(magnitude / 100);
  const unsigned long long decimals = magnitude % 100;
  if (decimals == 0) return;
  text += '.';
  text += static_cast<char>('0' + decimals / 10);
  if (decimals % 10 != 0) text += static_cast<char>('0' + decimals % 10);
}

std::string number_text(double value) {
  std::string text;
  append_number(text, value);
  return text;
}

std::string day_range(int days) {
  if (days == 1) return "day 1";
  return "days 1" + std::string(kDash) + std::to_string(days);
}

std::string state_paragraph(const MonthReport& report) {
  const int n = report.days_summarised();
  if (!report.complete) {
    return "<p class=\"state incomplete\">Incomplete: the records end before day " +
           std::to_string(n + 1) + " is complete (" + html_text(report.ended_early) +
           "); the summary and this report hold " +
           (n == 0 ? std::string("no day") : day_range(n)) + "; exit status 3</p>\n";
  }
  if (report.whole_month()) {
    return "<p class=\"state complete\">Complete month, " + day_range(n) + "</p>\n";
  }
  if (n == 0) return "<p class=\"state in-progress\">month in progress, no day complete yet</p>\n";
  return "<p class=\"state in-progress\">month in progress, " + day_range(n) + "</p>\n";
}

std::string station_heading(const MonthReport& report, std::size_t n) {
  return html_text(report.stations.TabNomStations[n]);
}

std::string stations_table(const MonthReport& report) {
  std::string html =
      "<div class=\"scroll\"><table class=\"stations\">\n"
      "<tr><th>Station</th><th>Identifier</th><th>Kind</th><th>Gives</th></tr>\n";
  for (const std::size_t n : reported_stations(report.stations)) {
    const StationKind kind = report.stations.kinds[n];
    html +=
        "<tr><td><a href=\"#station-" + std::to_string(n + 1) + "\">" + station_heading(report, n) +
        "</a></td><td>" + html_text(report.stations.TabIdStations[n]) + "</td><td>" +
        std::string(kind_text(kind)) + "</td><td>" +
        (kind == StationKind::ISS ? "temperature, humidity, gust, rain" : "sea-level pressure") +
        "</td></tr>\n";
  }
  return html + "</table></div>\n";
}

// --- Charts -------------------------------------------------------------------------------

constexpr double kWidth = 720;
constexpr double kHeight = 330;
constexpr double kLeft = 56;
constexpr double kRight = 56;
constexpr double kTop = 16;
constexpr double kBottom = 46;

// A linear scale from values to the plot's height, with ticks at round steps.
struct Scale {
  double low = 0;
  double high = 10;
  double step = 5;

  double y(double value) const {
    const double plot = kHeight - kTop - kBottom;
    return kTop + plot * (high - value) / (high - low);
  }
};

// Round bounds around [low, high] with at most about eight ticks.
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
  for (const double candidate : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
    step = candidate;
    if ((hi - lo) / candidate <= 8) break;
  }
  return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

double day_x(int day, int days_in_month) {
  const double band = (kWidth - kLeft - kRight) / days_in_month;
  return kLeft + (day - 0.5) * band;
}

// One series of a chart: a quantity's daily values, by day of the month.
struct Series {
  Quantity quantity;
  std::vector<std::optional<DailyValue>> days;  // index day - 1; nullopt: no value
};

Series series_of(const MonthReport& report, std::size_t n, Quantity quantity) {
  Series series{quantity, {}};
  for (const ReportDay& day : report.days) {
    const DailyValue& v = day.value(n, quantity);
    if (v.tenths) {
      series.days.emplace_back(v);
    } else {
      series.days.emplace_back(std::nullopt);
    }
  }
  return series;
}

double value_of(const DailyValue& v) {
  return static_cast<double>(*v.tenths) / 10.0;
}

void widen(std::optional<double>& low, std::optional<double>& high, const Series& series) {
  for (const auto& v : series.days) {
    if (!v) continue;
    const double x = value_of(*v);
    low = low ? std::min(*low, x) : x;
    high = high ? std::max(*high, x) : x;
  }
}

// The scale of two series drawn against one axis, 10 units high at least.
Scale shared_scale(const Series& first, const Series& second) {
  std::optional<double> low;
  std::optional<double> high;
  widen(low, high, first);
  widen(low, high, second);
  return scale_around(low, high, 10);
}

// Rain from 0 mm up to a multiple of 5 mm, 5 mm at least, in five steps.
Scale rain_scale_of(const Series& rain) {
  std::optional<double> low;
  std::optional<double> high;
  widen(low, high, rain);
  const double top = std::max(5.0, std::ceil(high.value_or(0) / 5) * 5);
  return {0, top, top / 5};
}

std::string tick_text(double value) {
  return number_text(value);
}

std::string grid_and_left_axis(const Scale& scale, std::string_view title) {
  std::string svg;
  for (double v = scale.low; v <= scale.high + scale.step / 2; v += scale.step) {
    const std::string y = number_text(scale.y(v));
    append(svg, {"<line class=\"grid\" x1=\"", number_text(kLeft), "\" y1=\"", y, "\" x2=\"",
                 number_text(kWidth - kRight), "\" y2=\"", y, "\"/>\n"});
    append(svg, {"<text x=\"", number_text(kLeft - 6), "\" y=\"", number_text(scale.y(v) + 4),
                 "\" text-anchor=\"end\">", tick_text(v), "</text>\n"});
  }
  const double middle = (kTop + kHeight - kBottom) / 2;
  svg += "<text class=\"axis-title\" x=\"14\" y=\"" + number_text(middle) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 14 " + number_text(middle) + ")\">" +
         std::string(title) + "</text>\n";
  return svg;
}

std::string right_axis(const Scale& scale, std::string_view title) {
  std::string svg;
  const std::string x = number_text(kWidth - kRight);
  svg += "<line class=\"axis\" x1=\"" + x + "\" y1=\"" + number_text(kTop) + "\" x2=\"" + x +
         "\" y2=\"" + number_text(kHeight - kBottom) + "\"/>\n";
  for (double v = scale.low; v <= scale.high + scale.step / 2; v += scale.step) {
    svg += "<text x=\"" + number_text(kWidth - kRight + 6) + "\" y=\"" +
           number_text(scale.y(v) + 4) + "\">" + tick_text(v) + "</text>\n";
  }
  const double middle = (kTop + kHeight - kBottom) / 2;
  const std::string at = number_text(kWidth - 12);
  svg += "<text class=\"axis-title\" x=\"" + at + "\" y=\"" + number_text(middle) +
         "\" text-anchor=\"middle\" transform=\"rotate(90 " + at + " " + number_text(middle) +
         ")\">" + std::string(title) + "</text>\n";
  return svg;
}

std::string day_axis(int days_in_month) {
  std::string svg;
  const std::string y = number_text(kHeight - kBottom);
  svg += "<line class=\"axis\" x1=\"" + number_text(kLeft) + "\" y1=\"" + y + "\" x2=\"" +
         number_text(kWidth - kRight) + "\" y2=\"" + y + "\"/>\n";
  svg += "<line class=\"axis\" x1=\"" + number_text(kLeft) + "\" y1=\"" + number_text(kTop) +
         "\" x2=\"" + number_text(kLeft) + "\" y2=\"" + y + "\"/>\n";
  for (int day = 1; day <= days_in_month; ++day) {
    if (day != 1 && day % 5 != 0) continue;
    svg += "<text x=\"" + number_text(day_x(day, days_in_month)) + "\" y=\"" +
           number_text(kHeight - kBottom + 16) + "\" text-anchor=\"middle\">" +
           std::to_string(day) + "</text>\n";
  }
  svg += "<text class=\"axis-title\" x=\"" + number_text((kLeft + kWidth - kRight) / 2) +
         "\" y=\"" + number_text(kHeight - 6) +
         "\" text-anchor=\"middle\">Day of the month</text>\n";
  return svg;
}

// The series as lines broken at every day without a value, and one point per day with one.
void append_line_and_points(std::string& svg, const Series& series, const Scale& scale,
                            int days_in_month) {
  const std::string_view name = quantity_name(series.quantity);
  std::string points;
  const auto flush = [&] {
    if (points.find(' ') != std::string::npos) {
      append(svg, {"<polyline class=\"line ", name, "\" points=\"", points, "\"/>\n"});
    }
    points.clear();
  };
  for (std::size_t d = 0; d < series.days.size(); ++d) {
    if (!series.days[d]) {
      flush();
      continue;
    }
    const int day = static_cast<int>(d + 1);
    if (!points.empty()) points += ' ';
    append_number(points, day_x(day, days_in_month));
    points += ',';
    append_number(points, scale.y(value_of(*series.days[d])));
  }
  flush();
  for (std::size_t d = 0; d < series.days.size(); ++d) {
    if (!series.days[d]) continue;
    const DailyValue& v = *series.days[d];
    const int day = static_cast<int>(d + 1);
    const std::string day_text = std::to_string(day);
    append(svg,
           {"<circle class=\"point ", name, v.partial() ? " partial" : "", "\" data-quantity=\"",
            name, "\" data-day=\"", day_text, "\" data-value=\"", v.text, "\" cx=\""});
    append_number(svg, day_x(day, days_in_month));
    svg += "\" cy=\"";
    append_number(svg, scale.y(value_of(v)));
    append(svg, {"\" r=\"3.5\"><title>Day ", day_text, ": ", v.text, v.partial() ? ", partial" : "",
                 "</title></circle>\n"});
  }
}

void append_rain_bars(std::string& svg, const Series& rain, const Scale& scale, int days_in_month) {
  const double band = (kWidth - kLeft - kRight) / days_in_month;
  for (std::size_t d = 0; d < rain.days.size(); ++d) {
    if (!rain.days[d]) continue;
    const DailyValue& v = *rain.days[d];
    const std::string day = std::to_string(d + 1);
    const double top = scale.y(std::max(0.0, value_of(v)));
    const double bottom = scale.y(0);
    append(svg,
           {"<rect class=\"bar rain", v.partial() ? " partial" : "",
            "\" data-quantity=\"rain\" data-day=\"", day, "\" data-value=\"", v.text, "\" x=\""});
    append_number(svg, day_x(static_cast<int>(d + 1), days_in_month) - band * 0.3);
    svg += "\" y=\"";
    append_number(svg, top);
    svg += "\" width=\"";
    append_number(svg, band * 0.6);
    svg += "\" height=\"";
    append_number(svg, bottom - top);
    append(svg, {"\"><title>Day ", day, ": ", v.text, " mm", v.partial() ? ", partial" : "",
                 "</title></rect>\n"});
  }
}

std::string svg_open(std::size_t n, std::string_view title) {
  return "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
         number_text(kWidth) + " " + number_text(kHeight) + "\" role=\"img\" data-station=\"" +
         std::to_string(n + 1) + "\"><title>" + std::string(title) + "</title>\n";
}

std::string legend(bool pressure) {
  std::string html = "<ul class=\"legend\">";
  if (pressure) {
    html +=
        "<li><span class=\"key max\"></span>daily maximum</li>"
        "<li><span class=\"key min\"></span>daily minimum</li>";
  } else {
    html +=
        "<li><span class=\"key max\"></span>maximum temperature (Tx)</li>"
        "<li><span class=\"key min\"></span>minimum temperature (Tn)</li>"
        "<li><span class=\"key rain\"></span>rain (right axis)</li>";
  }
  return html +
         "<li><span class=\"key partial\"></span>partial: fewer than 20 hours covered</li>"
         "<li>no mark: no value that day</li></ul>\n";
}

std::string iss_chart(const MonthReport& report, std::size_t n) {
  const Series tn = series_of(report, n, Quantity::TempMin);
  const Series tx = series_of(report, n, Quantity::TempMax);
  const Series rain = series_of(report, n, Quantity::Rain);
  const Scale temperature = shared_scale(tn, tx);
  const Scale rain_scale = rain_scale_of(rain);
  const int days = report.days_in_month;
  std::string svg =
      svg_open(n, "Daily minimum and maximum temperature and rain, " + station_heading(report, n));
  svg += grid_and_left_axis(temperature,
                            "Temperature (\xC2\xB0"
                            "C)");
  svg += right_axis(rain_scale, "Rain (mm)");
  append_rain_bars(svg, rain, rain_scale, days);
  svg += day_axis(days);
  append_line_and_points(svg, tn, temperature, days);
  append_line_and_points(svg, tx, temperature, days);
  return "<figure>" + svg + "</svg>\n" + legend(false) + "</figure>\n";
}

std::string bar_chart(const MonthReport& report, std::size_t n) {
  const Series low_series = series_of(report, n, Quantity::PressureMin);
  const Series high_series = series_of(report, n, Quantity::PressureMax);
  const Scale pressure = shared_scale(low_series, high_series);
  const int days = report.days_in_month;
  std::string svg =
      svg_open(n, "Daily minimum and maximum sea-level pressure, " + station_heading(report, n));
  svg += grid_and_left_axis(pressure, "Sea-level pressure (hPa)");
  svg += day_axis(days);
  append_line_and_points(svg, low_series, pressure, days);
  append_line_and_points(svg, high_series, pressure, days);
  return "<figure>" + svg + "</svg>\n" + legend(true) + "</figure>\n";
}

// --- Tables -------------------------------------------------------------------------------

std::string verdict_text(const Figure& f) {
  if (f.value.empty()) return "no day to compute it from";
  const std::string missing =
      std::to_string(f.missing_days) + (f.missing_days == 1 ? " day missing" : " days missing");
  if (!f.valid) return "not valid: " + missing;
  if (f.missing_days == 0) return "valid";
  return "valid, " + missing;
}

std::string figures_table(const StationFigures& station) {
  std::string html =
      "<h3>Monthly figures</h3>\n<div class=\"scroll\"><table class=\"figures\" data-station=\"" +
      std::to_string(station.station + 1) +
      "\">\n<tr><th>Figure</th><th class=\"number\">Value</th><th>Unit</th><th>Date</th>"
      "<th>Time</th><th>Verdict</th></tr>\n";
  for (const Figure& f : station.figures) {
    const FigureLabel label = label_of(f.name);
    append(html,
           {"<tr data-figure=\"", f.name, "\" class=\"", f.valid ? "valid" : "invalid",
            "\" data-missing-days=\"", std::to_string(f.missing_days), "\"><td>",
            html_text(label.label), "</td><td class=\"number value\">",
            f.value.empty() ? "\xE2\x80\x94" : std::string_view(f.value), "</td><td>",
            html_text(label.unit), "</td><td class=\"date\">", f.date, "</td><td class=\"time\">",
            f.time, "</td><td class=\"verdict\">", verdict_text(f), "</td></tr>\n"});
  }
  return html + "</table></div>\n";
}

void append_coverage_cell(std::string& html, const DailyValue& v) {
  const std::string hours = std::to_string(v.hours_covered);
  if (!v.tenths) {
    append(html, {"<td class=\"number missing\" title=\"no value\">", hours, "</td>"});
  } else if (v.partial()) {
    append(html, {"<td class=\"number partial\" title=\"partial\">", hours, "</td>"});
  } else {
    append(html, {"<td class=\"number\">", hours, "</td>"});
  }
}

std::string coverage_table(const MonthReport& report, std::size_t n) {
  std::vector<CoverageColumn> columns;
  const bool iss = report.stations.kinds[n] == StationKind::ISS;
  for (const CoverageColumn& c : iss ? std::span<const CoverageColumn>(kIssColumns)
                                     : std::span<const CoverageColumn>(kBarColumns)) {
    if (has_any_value(report.days, n, c.quantity)) columns.push_back(c);
  }
  std::string html =
      "<h3>Hours covered</h3>\n<p>UTC hours of each daily value's window in which a record "
      "carried a reading; fewer than 20 makes the value partial, and partial or missing values "
      "are left out of the monthly figures.</p>\n<div class=\"scroll\"><table "
      "class=\"completeness\" data-station=\"" +
      std::to_string(n + 1) + "\">\n<tr><th>Day</th>";
  for (const CoverageColumn& c : columns) {
    append(html, {"<th class=\"number\">", c.heading, "</th>"});
  }
  html += "</tr>\n";
  for (const ReportDay& day : report.days) {
    append(html, {"<tr><td>", html_text(day.date), "</td>"});
    for (const CoverageColumn& c : columns) append_coverage_cell(html, day.value(n, c.quantity));
    html += "</tr>\n";
  }
  return html + "</table></div>\n";
}

std::string station_section(const MonthReport& report, const StationFigures& station) {
  const std::size_t n = station.station;
  const bool iss = report.stations.kinds[n] == StationKind::ISS;
  std::string html = "<section class=\"station\" id=\"station-" + std::to_string(n + 1) +
                     "\">\n<h2>" + station_heading(report, n) + " <small>" +
                     html_text(report.stations.TabIdStations[n]) + ", " +
                     std::string(kind_text(report.stations.kinds[n])) + "</small></h2>\n";
  html += iss ? iss_chart(report, n) : bar_chart(report, n);
  html += figures_table(station);
  html += coverage_table(report, n);
  return html + "</section>\n";
}

constexpr std::string_view kNotes =
    "<section class=\"notes\">\n<h3>How to read it</h3>\n"
    "<p>Daily values are those of the summary: Tn from 18 UTC of the day before to 18 UTC, Tx "
    "and rain from 06 UTC to 06 UTC of the next day, humidity, gust and pressure from 00 to 24 "
    "UTC; times are legal clock times. A value is missing for the month when the summary shows "
    "\" ---- \" or when fewer than 20 of its window's 24 hours held a reading (partial).</p>\n"
    "<p>Figures use the days whose value is present and not partial, with one decimal, halves "
    "away from zero. A mean or an extreme is valid when at most 5 days in all and at most 3 "
    "days in a row are missing; a total or a count only when none is missing. On a tie an "
    "extreme gives the first day.</p>\n</section>\n";

}  // namespace

std::string html_text(std::string_view text) {
  // Most texts are ASCII without a character to escape, and stay as they are.
  const auto plain = [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && c != '&' && c != '<' && c != '>' && c != '"' &&
           c != '\'';
  };
  if (std::ranges::all_of(text, plain)) return std::string(text);
  std::string escaped;
  for (const char c : as_utf8(text)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string report_page(const MonthReport& report, const std::vector<StationFigures>& figures) {
  const std::string month =
      std::string(kMonthNames[report.month - 1]) + " " + std::to_string(report.year);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Tavrolin " +
      month_text(report.year, report.month) + ": the month at a glance</title>\n<style>" +
      std::string(kStyle) + "</style>\n</head>\n<body>\n<header>\n<h1>" + month + "</h1>\n" +
      state_paragraph(report) + stations_table(report) + "</header>\n<main>\n";
  // Room for the sections at once: a page of twenty stations is some hundreds of kilobytes, and
  // growing it step by step would copy it over and over into fresh memory.
  constexpr std::size_t kBytesPerStation = std::size_t{24} * 1024;
  html.reserve(html.size() + (figures.size() + 1) * kBytesPerStation);
  for (const StationFigures& station : figures) html += station_section(report, station);
  html += "</main>\n<footer>\n" + std::string(kNotes) + "</footer>\n</body>\n</html>\n";
  return html;
}

}  // namespace tavrolin
