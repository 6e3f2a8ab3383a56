/*
 * Writes a year's figures in two forms: the lines of the CSV year table, and an HTML page with a
 * section per station. On the page, each station's monthly figures become series with one place
 * per month, the series set the scales, and axes, bars and lines are then drawn on those scales.
 * write_svg_open leaves its elements open and write_legend closes them, so each chart calls them
 * first and last. Months count from 1 in text and positions but from 0 in the arrays.
 */
#include "history/year_report.hpp"

#include <optional>
#include <span>

#include "base/path.hpp"
#include "export/units.hpp"
#include "history/history_style.hpp"
#include "report/charts.hpp"
#include "report/html_writer.hpp"
#include "report/month_report.hpp"
#include "report/page.hpp"

namespace tavrolin {

namespace {

using YearCells = std::array<std::string_view, kYearColumns.size()>;

// A month table row with the month after the kind.
std::string year_line(const MonthCells& cells, std::string_view month) {
  // The month goes in fourth, after station, identifier and kind, and the later cells move one
  // place right; the order has to match kYearColumns.
  const YearCells year{cells[0], cells[1], cells[2], month,    cells[3], cells[4],
                       cells[5], cells[6], cells[7], cells[8], cells[9]};
  return csv_row(year, kYearColumns);
}

// The middle of the month's band along the plot's width.
double month_x(int band) {
  // Borrows the day axis of the month's chart by treating the year as a month of twelve days: band
  // 1 is January, band 12 December.
  return day_x(band, kMonthsInYear);
}

std::string short_month(int month) {
  return std::string(month_name(month).substr(0, 3));
}

// A figure's months as a chart's series: a month that is not valid is drawn as a hollow mark,
// as a partial day is on the month's chart.
Series monthly_series(const StationYear& station, FigureId id, Quantity quantity, int months) {
  // The series gets exactly one entry per month, so entry m is month m + 1. A month without a
  // usable figure still takes its place, as nullopt; leaving it out would shift every later mark
  // one month to the left.
  Series series{quantity, {}};
  for (int m = 0; m < months; ++m) {
    const Figure* f = figure_of(station.months[static_cast<std::size_t>(m)], id);
    const std::optional<WholeNumber> tenths = f != nullptr ? figure_tenths(f->value) : std::nullopt;
    if (!tenths) {
      series.days.emplace_back(std::nullopt);
      continue;
    }
    DailyValue month_value;
    month_value.text = f->value;
    // The hours carry the figure's validity here, not a real coverage: 24 for valid, 0 for not,
    // which the drawing code reads back through partial().
    month_value.hours_covered = f->valid ? 24 : 0;
    series.days.emplace_back(std::move(month_value));
  }
  return series;
}

// All twelve months are labelled even when the year is in progress. month_x divides the width by
// twelve as well, so labels and marks share the same centres and the months to come stay blank.
void write_month_axis(HtmlWriter& svg) {
  const double bottom = ChartFrame::kHeight - ChartFrame::kBottom;
  write_line(svg, "axis", ChartFrame::kLeft, bottom, ChartFrame::kWidth - ChartFrame::kRight,
             bottom);
  write_line(svg, "axis", ChartFrame::kLeft, ChartFrame::kTop, ChartFrame::kLeft, bottom);
  for (int m = 1; m <= kMonthsInYear; ++m) {
    svg.raw("<text x=\"").number(month_x(m)).raw("\" y=\"").number(bottom + 16);
    svg.raw("\" text-anchor=\"middle\">").text(short_month(m)).raw("</text>\n");
  }
}

// Must be called while the circle or bar is still open: a title inside an SVG shape is what
// browsers show as its tooltip.
void write_mark_title(HtmlWriter& svg, int month, const DailyValue& v, std::string_view unit) {
  svg.raw("<title>").text(month_name(month)).text(": ").text(v.text).text(" ").text(unit);
  if (v.partial()) svg.text(", not valid");
  svg.raw("</title>");
}

// The lines go first and the circles after them, because SVG paints later elements on top. A month
// standing between two gaps still shows, since its circle does not depend on belonging to a run.
void write_monthly_line(HtmlWriter& svg, const Series& series, std::string_view css_class,
                        const Scale& scale) {
  for (const DayRun& run : line_runs(series, scale)) {
    svg.raw("<polyline class=\"line ").raw(css_class).raw("\" points=\"");
    // A run is half open, from `first` up to but not including `last`, and each month in it must
    // have a value, as it is dereferenced unchecked. A run of 0 to 3 joins January, February and
    // March.
    for (std::size_t m = run.first; m < run.last; ++m) {
      if (m != run.first) svg.raw(" ");
      svg.number(month_x(static_cast<int>(m + 1))).raw(",");
      svg.number(scale.y(value_of(*series.days[m])));
    }
    svg.raw("\"/>\n");
  }
  for (std::size_t m = 0; m < series.days.size(); ++m) {
    if (!series.days[m]) continue;
    const DailyValue& v = *series.days[m];
    const int month = static_cast<int>(m + 1);
    svg.raw("<circle class=\"point ").raw(css_class).raw(v.partial() ? " partial" : "");
    svg.raw("\" data-month=\"").number(month).raw("\" data-value=\"").text(v.text);
    svg.raw("\" cx=\"").number(month_x(month));
    svg.raw("\" cy=\"").number(scale.y_within(value_of(v))).raw("\" r=\"3.5\">");
    write_mark_title(svg, month, v, unit_of(series.quantity));
    svg.raw("</circle>\n");
  }
}

void write_monthly_bars(HtmlWriter& svg, const Series& rain, const Scale& scale) {
  const double band = (ChartFrame::kWidth - ChartFrame::kLeft - ChartFrame::kRight) / kMonthsInYear;
  for (std::size_t m = 0; m < rain.days.size(); ++m) {
    if (!rain.days[m]) continue;
    const DailyValue& v = *rain.days[m];
    const int month = static_cast<int>(m + 1);
    // SVG's y grows downwards, so the bar starts at the value's height and reaches down to the y
    // of 0. A month of 0.0 gives a bar without height. This needs a scale that includes 0, which
    // the caller ensures by starting the rain scale there.
    const double top = scale.y_within(std::max(0.0, value_of(v)));
    svg.raw("<rect class=\"bar rain").raw(v.partial() ? " partial" : "");
    svg.raw("\" data-month=\"").number(month).raw("\" data-value=\"").text(v.text);
    // The bar fills the middle six tenths of its band: it starts three tenths left of the centre
    // and leaves two tenths free on either side.
    svg.raw("\" x=\"").number(month_x(month) - band * 0.3);
    svg.raw("\" y=\"").number(top).raw("\" width=\"").number(band * 0.6);
    svg.raw("\" height=\"").number(scale.y(0) - top).raw("\">");
    write_mark_title(svg, month, v, kMillimetres);
    svg.raw("</rect>\n");
  }
}

void write_svg_open(HtmlWriter& svg, const YearFigures& year, std::size_t station,
                    std::string_view what) {
  svg.raw("<figure><svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ");
  svg.number(ChartFrame::kWidth).raw(" ").number(ChartFrame::kHeight);
  // Stations are numbered from 1 in the page, so index 0 becomes 1; the section's id and the
  // months table use the same number.
  svg.raw("\" role=\"img\" data-station=\"").number(static_cast<double>(station + 1));
  svg.raw("\"><title>").text(what).text(", ").text(year.stations().TabNomStations[station]);
  svg.raw("</title>\n");
}

// Each key pairs a CSS class with its label. The two closing entries are the same for every chart,
// since any series can have months that are not valid or are absent.
void write_legend(HtmlWriter& html,
                  std::initializer_list<std::pair<std::string_view, std::string_view>> keys) {
  html.raw("</svg>\n<ul class=\"legend\">");
  for (const auto& [key, label] : keys) {
    html.raw("<li><span class=\"key ").raw(key).raw("\"></span>").text(label).raw("</li>");
  }
  html.raw("<li><span class=\"key partial\"></span>the month's figure is not valid</li>");
  html.raw("<li>no mark: no figure that month</li></ul>\n</figure>\n");
}

// Round bounds around the values of every series, 10 units apart at least.
Scale scale_of(std::initializer_list<const Series*> all) {
  std::optional<double> low;
  std::optional<double> high;
  for (const Series* series : all) {
    for (const auto& v : series->days) {
      if (!v) continue;
      const double x = value_of(*v);
      low = low ? std::min(*low, x) : x;
      high = high ? std::max(*high, x) : x;
    }
  }
  // When no series has a value, both bounds are still empty and are handed on that way.
  return scale_around(low, high, 10);
}

// The order of the calls is the order of painting: the bars come before the zero line and the
// temperature lines, which would otherwise be hidden behind them.
void write_iss_chart(HtmlWriter& html, const YearFigures& year, const StationYear& station) {
  const int months = year.last_month();
  const Series tn = monthly_series(station, FigureId::TempMinMean, Quantity::TempMin, months);
  const Series tx = monthly_series(station, FigureId::TempMaxMean, Quantity::TempMax, months);
  // The mean borrows the quantity of the maximum, from which the tooltips take their unit; its own
  // look comes from the class temp_mean given when it is drawn.
  const Series mean = monthly_series(station, FigureId::TempMean, Quantity::TempMax, months);
  const Series rain = monthly_series(station, FigureId::RainTotal, Quantity::Rain, months);
  // One scale for the three temperature series, so that their lines can be compared with each
  // other.
  const Scale temperature = scale_of({&tn, &tx, &mean});
  // Monthly totals run to hundreds of millimetres: round steps from 0, not the day's fifths.
  const Scale rain_scale = scale_around(0.0, scale_of({&rain}).high, 10);
  write_svg_open(html, year, station.station, "Monthly mean temperatures and rain");
  write_left_axis(html, temperature, "Temperature", kCelsius);
  write_right_axis(html, rain_scale, "Rain", kMillimetres);
  write_monthly_bars(html, rain, rain_scale);
  if (crosses_zero(temperature)) write_zero_line(html, temperature);
  write_month_axis(html);
  write_monthly_line(html, tn, "temp_min", temperature);
  write_monthly_line(html, tx, "temp_max", temperature);
  write_monthly_line(html, mean, "temp_mean", temperature);
  const std::string max_key = figure_words(FigureId::TempMaxMean) + " (Tx)";
  const std::string mean_key = figure_words(FigureId::TempMean);
  const std::string min_key = figure_words(FigureId::TempMinMean) + " (Tn)";
  const std::string rain_key = figure_words(FigureId::RainTotal) + " (right axis)";
  write_legend(html, {{"max", max_key}, {"mean", mean_key}, {"min", min_key}, {"rain", rain_key}});
}

// The chart of every station whose kind is not ISS. Its single series takes the quantity of the
// pressure maximum for its unit, although the values are monthly means.
void write_bar_chart(HtmlWriter& html, const YearFigures& year, const StationYear& station) {
  const Series mean =
      monthly_series(station, FigureId::PressureMean, Quantity::PressureMax, year.last_month());
  const Scale pressure = scale_of({&mean});
  write_svg_open(html, year, station.station, "Monthly mean sea-level pressure");
  write_left_axis(html, pressure, "Sea-level pressure", kHectopascals);
  write_month_axis(html);
  write_monthly_line(html, mean, "pressure_max", pressure);
  const std::string mean_key = figure_words(FigureId::PressureMean);
  write_legend(html, {{"max", mean_key}});
}

// The rows follow the station's yearly figures and the columns run from January to the last month
// judged. Each cell is looked up by figure id, so a month that lacks a figure leaves a dash and
// does not disturb its neighbours.
void write_months_table(HtmlWriter& html, const YearFigures& year, const YearState& state,
                        const StationYear& station, const StationFigures& figures) {
  html.raw("<div class=\"scroll\"><table class=\"months\" data-station=\"");
  html.number(static_cast<double>(station.station + 1));
  html.raw("\">\n<caption>Monthly figures</caption>\n<thead><tr><th scope=\"col\">Figure</th>");
  for (int m = 1; m <= year.last_month(); ++m) {
    const auto i = static_cast<std::size_t>(m - 1);
    const MonthEnd end = state.verdicts[i].end;
    // The verdict counts only when an export was found; otherwise the heading says "no export" and
    // nothing else, whatever the verdict's entry holds. A month can therefore carry one note at
    // most.
    const bool bad = state.found[i] && (end == MonthEnd::BadExport || end == MonthEnd::NotOpened);
    html.raw("<th scope=\"col\" class=\"number").raw(bad ? " month-bad" : "");
    html.raw("\" data-month=\"").number(m).raw("\">").text(short_month(m));
    if (!state.found[i]) html.text(" (no export)");
    if (bad) html.text(" (bad export)");
    if (state.found[i] && (end == MonthEnd::CutShort || end == MonthEnd::NextLacking)) {
      html.text(" (ended early)");
    }
    html.raw("</th>");
  }
  html.raw("</tr></thead>\n<tbody>\n");
  for (const Figure& year_figure : figures.figures) {
    html.raw("<tr data-figure=\"").text(figure_name(year_figure.id)).raw("\"><th scope=\"row\">");
    html.text(figure_heading(year_figure.id));
    html.text(" (").text(figure_label(year_figure.id).unit).text(")").raw("</th>");
    for (int m = 0; m < year.last_month(); ++m) {
      const Figure* f = figure_of(station.months[static_cast<std::size_t>(m)], year_figure.id);
      // A figure can be listed and still have no value, so both cases show the dash. A value that
      // is not valid is shown all the same, but marked.
      if (f == nullptr || f->value.empty()) {
        html.raw("<td class=\"number not-there\">—</td>");
      } else if (!f->valid) {
        html.raw("<td class=\"number invalid\" title=\"not valid\">").text(f->value);
        html.raw("</td>");
      } else {
        html.raw("<td class=\"number\">").text(f->value).raw("</td>");
      }
    }
    html.raw("</tr>\n");
  }
  html.raw("</tbody>\n</table></div>\n");
}

// Goes through the calendar months in order, which is the order the table's ByMonth layout is
// given. A month contributes one row for each average the station has for it, and none when it has
// no average.
void write_station_averages(HtmlWriter& html, const YearFigures& year, const StationYear& station,
                            const StationAverages& averages) {
  const StationTable& stations = year.stations();
  std::vector<AverageRow> rows;
  for (int m = 1; m <= year.last_month(); ++m) {
    for (const FigureAverage& average :
         averages.averages_of(stations.TabIdStations[station.station],
                              stations.kinds[station.station], m, year.year())) {
      // The row is kept even when this year's month lacks the figure: the value is then empty and
      // not valid, and the average still appears.
      const Figure* f = figure_of(station.months[static_cast<std::size_t>(m - 1)], average.id);
      rows.push_back({m, average.id, f != nullptr ? f->value : std::string(),
                      f != nullptr && f->valid, average.average});
    }
  }
  write_averages_table(html, rows, AverageRows::ByMonth,
                       "The mean of the same calendar month over the earlier years whose figure "
                       "is valid; a month's figure that is not valid shows no departure; fewer "
                       "than 30 years make no normal.");
}

// How a month that is not whole came to be so, naming the export to blame; empty for a month
// computed whole.
std::string why_not_whole(const MonthVerdict& verdict) {
  // The export named is the one the verdict holds, cut to its base name so that the page shows no
  // folder.
  const std::string file(base_name_of(verdict.file));
  const std::string opened =
      verdict.opened.status == OpenStatus::NotFound ? " is missing" : " could not be opened";
  switch (verdict.end) {
    case MonthEnd::Complete:
      return {};
    case MonthEnd::WithoutPrevious:
      return file + opened + ", day 1 has no minimum temperature";
    case MonthEnd::CutShort:
      // `days` counts the days before the break, so the day named is the next one: 12 days give
      // "on day 13". NextLacking counts the same way.
      return "its export ended early, on day " + std::to_string(verdict.days + 1);
    case MonthEnd::NextLacking:
      return file + opened + ", day " + std::to_string(verdict.days + 1) + " is not complete";
    case MonthEnd::NotOpened:
      return file + opened;
    case MonthEnd::BadExport:
      return "its export could not be read";
  }
  return {};
}

// With March as the last month of a year in progress and no export for February, this gives "Year
// in progress, January to March (February: no export)". Further months are joined with a
// semicolon, and the brackets are left out when every month is whole.
std::string state_sentence(const YearFigures& year, const YearState& state) {
  const std::string span = "January to " + std::string(month_name(year.last_month()));
  std::string sentence = state.in_progress ? "Year in progress, " + span : "Complete year, " + span;
  std::string marked;
  for (int m = 1; m <= year.last_month(); ++m) {
    const auto i = static_cast<std::size_t>(m - 1);
    const std::string why = state.found[i] ? why_not_whole(state.verdicts[i]) : "no export";
    if (why.empty()) continue;
    marked += (marked.empty() ? "" : "; ") + std::string(month_name(m)) + ": " + why;
  }
  if (!marked.empty()) sentence += " (" + marked + ")";
  return sentence;
}

}  // namespace

void for_each_month_line(const ComputedMonth& month,
                         const std::function<void(const std::string&)>& line) {
  // A month without a report has no station table to name its rows from, so it adds no lines.
  if (!month.report) return;
  const std::string text = month_text(month.month.year, month.month.month);
  for_each_figure_row(month.report->stations, month.figures,
                      [&](const MonthCells& cells) { line(year_line(cells, text)); });
}

void for_each_year_line(const YearFigures& year, const std::vector<StationFigures>& figures,
                        const std::function<void(const std::string&)>& line) {
  // Goes through the same rows as a month does, so the columns stay aligned; only the month cell
  // is empty, which tells a year's row from a month's.
  for_each_figure_row(year.stations(), figures,
                      [&](const MonthCells& cells) { line(year_line(cells, "")); });
}

// A missing day could only have raised a highest or lowered a lowest, so the value found still
// holds as a bound. A highest with one day missing reads "at least: 1 day missing". A mean or a
// sum gives no such bound and keeps the common wording, as does a figure without a value.
std::string year_verdict_text(const Figure& figure) {
  if (figure.valid || figure.value.empty()) return verdict_text(figure);
  const YearRule rule = year_rule_of(figure.id);
  const std::string missing = std::to_string(figure.missing_days) +
                              (figure.missing_days == 1 ? " day missing" : " days missing");
  if (rule == YearRule::Highest) return "at least: " + missing;
  if (rule == YearRule::Lowest) return "at most: " + missing;
  return verdict_text(figure);
}

// `figures` has to come from the same `year`, because each entry's station number is used as an
// index into its tables. A station without figures has no entry and so gets no section.
std::string year_page(const YearFigures& year, const std::vector<StationFigures>& figures,
                      const YearState& state, const StationAverages& averages,
                      const SiteHeading& heading) {
  HtmlWriter html;
  const std::string title = std::to_string(year.year());
  write_page_start(html, titled_with_site(heading, "Tavrolin " + title + ": the year at a glance"),
                   {kMeanLineStyle, kNotThereStyle, kMonthBadStyle});
  html.raw("<header>\n");
  write_site_heading(html, heading);
  html.raw("<h1>").text(title).raw("</h1>\n<p class=\"state ");
  html.raw(state.in_progress ? "in-progress" : "complete").raw("\">");
  html.text(state_sentence(year, state)).raw("</p>\n</header>\n<main>\n");
  const StationTable& stations = year.stations();
  for (const StationFigures& station : figures) {
    // The index is the station's place in the year's table, not in `figures`, so section ids can
    // skip a number when a station is left out.
    const std::size_t n = station.station;
    const StationYear& months = year.station_years()[n];
    html.raw("<section class=\"station\" id=\"station-").number(static_cast<double>(n + 1));
    html.raw("\">\n<h2>").text(stations.TabNomStations[n]).raw(" <small>");
    html.text(stations.TabIdStations[n]).text(", ").text(kind_text(stations.kinds[n]));
    html.raw("</small></h2>\n");
    if (stations.kinds[n] == StationKind::ISS) {
      write_iss_chart(html, year, months);
    } else {
      write_bar_chart(html, year, months);
    }
    write_months_table(html, year, state, months, station);
    // Passes the year's own wording of verdicts, so that extremes that are not valid read as
    // bounds in this table.
    write_figures_table(html, station, "The year's figures", year_verdict_text);
    write_station_averages(html, year, months, averages);
    html.raw("</section>\n");
  }
  html.raw("</main>\n<footer>\n<section class=\"notes\">\n<h3>How to read it</h3>\n<p>");
  html.text(
      "Each month is computed as a run of that month whole computes it. An annual mean is "
      "the mean of the monthly means and is valid only when every month's is; a total or "
      "a count is valid only when every month's is; an extreme is the extreme of the "
      "monthly extremes, a bound (at least, at most) when a month's is not valid. The "
      "missing days of a year's figure are the sum of its months'.");
  html.raw("</p>\n</section>\n</footer>\n</body>\n</html>\n");
  return html.take();
}

}  // namespace tavrolin
