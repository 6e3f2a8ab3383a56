/*
 * Writes a month's report as one HTML page, through an HtmlWriter and in the order the reader sees
 * it. write_report_page drives it: head and title, the run's state, the table of stations, the
 * records, then for each station a chart, its figures with their checks, its averages and its
 * days, and last the readings to check and the notes. The functions share no state but the writer,
 * and several leave a tag or a quote open for the next call to close, so their order is part of
 * the markup. A station is known by its index in the report's table, written on the page as that
 * index plus one.
 */
#include "report/page.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "base/calendar.hpp"
#include "base/day_windows.hpp"
#include "base/integer.hpp"
#include "export/units.hpp"
#include "report/charts.hpp"
#include "report/figure_table.hpp"
#include "report/html_writer.hpp"
#include "report/page_style.hpp"
#include "report/quality.hpp"
#include "report/tables.hpp"

namespace tavrolin {

namespace {

// Indexed by month - 1; month_name() does the subtraction.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace

// Joins what the file gives of a station with " · " and leaves out what it lacks, so an empty info
// gives an empty text. A name, both coordinates and an elevation come out in the form "name · lat°
// N, lon° E · elevation m".
std::string station_info_text(const StationInfo& info) {
  // The numbers as the page writes any.
  const auto number = [](double value) { return HtmlWriter().number(value).take(); };
  std::string text;
  std::string_view separator;
  // Adds the separator as it stands and then sets it to " · ". The first part finds it empty and
  // so gets nothing before it; each later part gets the dot, whichever fields are absent.
  const auto part = [&] { text += std::exchange(separator, " · "); };
  if (!info.name.empty()) {
    part();
    text += info.name;
  }
  if (info.latitude) {
    part();
    // The sign goes into the letter and the number is written without it. Zero counts as north,
    // and a zero longitude as east.
    text += number(std::abs(*info.latitude)) + (*info.latitude < 0 ? "° S" : "° N");
  }
  if (info.longitude) {
    // A longitude after a latitude stays in the same part, joined by a comma; the latitude has
    // already set the separator. Alone, it starts a part of its own, and the exchange here sets
    // the separator for the elevation or index that may follow.
    text += info.latitude ? ", " : std::exchange(separator, " · ");
    text += number(std::abs(*info.longitude)) + (*info.longitude < 0 ? "° W" : "° E");
  }
  if (info.elevation) {
    part();
    text += number(*info.elevation) + " m";
  }
  if (!info.wmo_index.empty()) {
    part();
    text += "WMO " + info.wmo_index;
  }
  return text;
}

namespace {

// Needs at least one day: 0 would read "days 1–0", which is why run_state() handles a count of
// zero before it calls this.
std::string day_range(int days) {
  if (days == 1) return "day 1";
  return "days 1–" + std::to_string(days);
}

// What the configuration file says of a station, under its name.
void write_station_info(HtmlWriter& html, const StationInfo& info) {
  // Without this an unnamed station would get a line break and an empty small text under its name.
  if (info.empty()) return;
  html.raw("<br><small>").text(station_info_text(info)).raw("</small>");
}

// Each name links to "#station-" and the index plus one, the id that write_station_section() gives
// its section. The two must be built alike, or the links lead nowhere.
void write_stations_table(HtmlWriter& html, const MonthReport& report) {
  html.raw("<div class=\"scroll\"><table class=\"stations\">\n<caption>Stations</caption>\n");
  html.raw("<thead><tr><th scope=\"col\">Station</th><th scope=\"col\">Identifier</th>");
  html.raw("<th scope=\"col\">Kind</th><th scope=\"col\">Gives</th></tr></thead>\n<tbody>\n");
  for (const std::size_t n : reported_stations(report.stations)) {
    const StationKind kind = report.stations.kinds[n];
    html.raw("<tr><th scope=\"row\"><a href=\"#station-").number(static_cast<double>(n + 1));
    html.raw("\">").text(report.stations.TabNomStations[n]).raw("</a>");
    // The list is empty without a configuration file, so the index is checked before it is used.
    if (n < report.station_info.size()) write_station_info(html, report.station_info[n]);
    html.raw("</th><td>");
    html.text(report.stations.TabIdStations[n]).raw("</td><td>").text(kind_text(kind));
    html.raw("</td><td>");
    html.text(kind_description(kind).gives);
    html.raw("</td></tr>\n");
  }
  html.raw("</tbody>\n</table></div>\n");
}

}  // namespace

// The order of the tests matters: a figure without a value says so before validity or missing days
// are looked at. With a value and 6 days missing, an invalid figure reads "not valid: 6 days
// missing"; a valid one with 1 missing reads "valid, 1 day missing".
std::string verdict_text(const Figure& f) {
  if (f.value.empty()) return "no day to compute it from";
  const std::string missing =
      std::to_string(f.missing_days) + (f.missing_days == 1 ? " day missing" : " days missing");
  if (!f.valid) return "not valid: " + missing;
  if (f.missing_days == 0) return "valid";
  return "valid, " + missing;
}

namespace {

// "1st", "2nd", "3rd", "4th", ..., "11th", "21st", "31st".
std::string ordinal(int day) {
  // 11, 12 and 13 end in 1, 2 and 3 but take "th", so they are ruled out first. For 21, last is 1
  // and 21 % 100 is no teen, which gives "21st"; for 11 the teen test leaves "th".
  const int last = day % 10;
  const bool teen = day % 100 >= 11 && day % 100 <= 13;
  std::string_view end = "th";
  if (!teen && last == 1) end = "st";
  if (!teen && last == 2) end = "nd";
  if (!teen && last == 3) end = "rd";
  return std::to_string(day) + std::string(end);
}

// "18th 14:10", the day of the month of a "yyyy-mm-dd" date; "18th" without a time.
std::string day_and_time(const FigureCheck& c) {
  // The day is the two characters at 8 and 9: "2024-07-18" gives 1 * 10 + 8 = 18. The length test
  // keeps a shorter date from being read past its end; it counts as day 0.
  const int day = c.date.size() >= 10 ? (c.date[8] - '0') * 10 + (c.date[9] - '0') : 0;
  return c.time.empty() ? ordinal(day) : ordinal(day) + " " + c.time;
}

// The short names serve the brackets of check_text(), where the figure is already named; a
// quantity without one falls back to its full name.
std::string_view short_quantity(Quantity quantity) {
  switch (quantity) {
    case Quantity::TempMin:
      return "Tn";
    case Quantity::TempMax:
      return "Tx";
    case Quantity::PressureMin:
      return "minimum";
    case Quantity::PressureMax:
      return "maximum";
    default:
      return quantity_name(quantity);
  }
}

// "the highest gust", "the days with Tx ≥ 25.0 °C": the label as a sentence names it.
std::string figure_subject(FigureId id) {
  // The label's unit is added when there is one, so that a threshold in the label reads with its
  // unit in the sentence.
  std::string subject = "the " + figure_words(id);
  const std::string_view label_unit = figure_label(id).label_unit;
  if (!label_unit.empty()) subject += " " + std::string(label_unit);
  return subject;
}

// The last cell's words come from the `verdict` function passed in, so that a caller can word it
// its own way; the month's page passes verdict_text().
void write_figure_row(HtmlWriter& html, const Figure& f, const FigureVerdict& verdict) {
  const Flag qc = f.qc();
  html.raw("<tr data-figure=\"").text(figure_name(f.id)).raw("\" class=\"");
  // The quote of data-missing-days is left open here. Either the optional data-qc piece or the one
  // after it closes it, so the tag is well formed with a flag or without.
  html.raw(f.valid ? "valid" : "invalid").raw("\" data-missing-days=\"").number(f.missing_days);
  if (qc != Flag::None) html.raw("\" data-qc=\"").raw(flag_name(qc));
  html.raw("\"><th scope=\"row\">").text(figure_heading(f.id));
  // The cell's kind stays its last class, which a program reading the page keys it by.
  html.raw("</th><td class=\"number");
  if (qc != Flag::None) html.raw(" qc-").raw(flag_name(qc));
  html.raw(" value");
  if (qc != Flag::None)
    html.raw("\" title=\"").text(flag_name(qc)).text(": set by or counting a flagged daily value");
  html.raw("\">").text(f.value.empty() ? "—" : f.value);
  html.raw("</td><td>").text(figure_label(f.id).unit).raw("</td><td class=\"date\">").text(f.date);
  html.raw("</td><td class=\"time\">").text(f.time).raw("</td><td class=\"verdict\">");
  html.text(verdict(f)).raw("</td></tr>\n");
}

}  // namespace

// The index in station.station goes out plus one as data-station, the same number as in the
// section's id.
void write_figures_table(HtmlWriter& html, const StationFigures& station, std::string_view caption,
                         const FigureVerdict& verdict) {
  html.raw("<div class=\"scroll\"><table class=\"figures\" data-station=\"");
  html.number(static_cast<double>(station.station + 1));
  html.raw("\">\n<caption>").text(caption);
  html.raw("</caption>\n<thead><tr><th scope=\"col\">Figure</th>");
  html.raw("<th scope=\"col\" class=\"number\">Value</th><th scope=\"col\">Unit</th>");
  html.raw("<th scope=\"col\">Date</th><th scope=\"col\">Time</th>");
  html.raw("<th scope=\"col\">Verdict</th></tr></thead>\n<tbody>\n");
  for (const Figure& f : station.figures) write_figure_row(html, f, verdict);
  html.raw("</tbody>\n</table></div>\n");
}

// `note` is written raw, so it must be ready HTML and not text from a file. With no rows nothing
// is written, not even the heading.
void write_averages_table(HtmlWriter& html, std::span<const AverageRow> rows, AverageRows kind,
                          std::string_view note) {
  if (rows.empty()) return;
  // Rows by month get a leading month column, and the month becomes the row's header cell in place
  // of the figure's label. Head and rows test the same flag, which keeps their columns in step.
  const bool by_month = kind == AverageRows::ByMonth;
  html.raw("<div class=\"scroll\"><table class=\"averages\">\n<caption>");
  html.raw("Against the station's own averages<span class=\"note\">").raw(note);
  html.raw("</span></caption>\n<thead><tr>");
  if (by_month) html.raw("<th scope=\"col\">Month</th>");
  html.raw(
      "<th scope=\"col\">Figure</th><th scope=\"col\" class=\"number\">Value</th><th "
      "scope=\"col\" class=\"number\">Average</th><th scope=\"col\">Over</th><th scope=\"col\" "
      "class=\"number\">Departure</th></tr></thead>\n<tbody>\n");
  for (const AverageRow& row : rows) {
    html.raw("<tr");
    if (by_month) html.raw(" data-month=\"").number(row.month).raw("\"");
    html.raw(" data-figure=\"").text(figure_name(row.id)).raw("\"");
    // Marks a value that is there but not valid. A row without a value has nothing to mark and
    // keeps no class.
    if (!row.valid && !row.value.empty()) html.raw(" class=\"invalid\"");
    html.raw(">");
    if (by_month) {
      html.raw("<th scope=\"row\">").text(month_name(row.month)).raw("</th><td>");
      html.text(figure_label(row.id).label).raw("</td>");
    } else {
      html.raw("<th scope=\"row\">").text(figure_label(row.id).label).raw("</th>");
    }
    html.raw("<td class=\"number\">").text(row.value).raw("</td><td class=\"number\">");
    html.text(row.average.tenths.tenths_text()).raw("</td><td>");
    html.text(average_label(row.average)).raw("</td><td class=\"number\">");
    html.text(departure_text(row.id, row.value, row.valid, row.average)).raw("</td></tr>\n");
  }
  html.raw("</tbody>\n</table></div>\n");
}

// Gives an empty text for a figure without checks. One set by a single day reads "check: the
// highest gust, 18th 14:10, " and the failed test; one that counts days lists each flagged value,
// parted by "; ".
std::string check_text(const Figure& f) {
  if (f.checks.empty()) return {};
  std::string text = "check: " + figure_subject(f.id);
  // An extreme or the wettest day is set by one value; any other figure counts its days.
  if (!f.date.empty()) {
    // A figure with a date takes its day, time and test from its first check; the others, if there
    // were more, are not named.
    const FigureCheck& c = f.checks.front();
    return text + ", " + day_and_time(c) + ", " + failed_test_text(c.test);
  }
  // The quantity is named beside each day when the checks do not all share one, as for a figure
  // that draws on both Tn and Tx: "3rd (Tn) ...; 9th (Tx) ...". When they agree, the names would
  // add nothing.
  const bool mixed = std::ranges::any_of(
      f.checks, [&](const FigureCheck& c) { return c.quantity != f.checks.front().quantity; });
  text += f.checks.size() == 1 ? ", from a flagged value: "
                               : ", from " + std::to_string(f.checks.size()) + " flagged values: ";
  for (std::size_t i = 0; i < f.checks.size(); ++i) {
    const FigureCheck& c = f.checks[i];
    if (i != 0) text += "; ";
    text += day_and_time(c);
    if (mixed) text += " (" + std::string(short_quantity(c.quantity)) + ")";
    text += " " + failed_test_text(c.test);
  }
  return text;
}

namespace {

// The check lines of a station's figures, under their table.
void write_figure_checks(HtmlWriter& html, const StationFigures& station) {
  // Looks ahead for a figure with a check, so that a station without one gets no empty list.
  if (std::ranges::none_of(station.figures, [](const Figure& f) { return !f.checks.empty(); })) {
    return;
  }
  html.raw("<ul class=\"checks\" data-station=\"").number(static_cast<double>(station.station + 1));
  html.raw("\">\n");
  for (const Figure& f : station.figures) {
    if (f.checks.empty()) continue;
    html.raw("<li class=\"qc-").raw(flag_name(f.qc())).raw("\" data-figure=\"");
    html.text(figure_name(f.id)).raw("\">").text(check_text(f)).raw("</li>\n");
  }
  html.raw("</ul>\n");
}

// The day-by-day table's columns of daily values, in their order; the day's mean and degree days
// follow Tx. Each heading is followed by its unit and its window's UTC hours.
struct DayColumn {
  // Does three jobs: it picks the day's value, names the column in data-quantity and gives the
  // window whose hours stand in the heading.
  Quantity quantity;
  std::string_view heading;
  std::string_view unit;
  bool with_time;
};
// The derived columns are placed by the TempMax entry and not by a position, so entries may be
// moved and the mean and degree days still follow Tx.
constexpr std::array kIssDayColumns = {
    DayColumn{Quantity::TempMin, "Tn", kCelsius, true},
    DayColumn{Quantity::TempMax, "Tx", kCelsius, true},
    DayColumn{Quantity::HumMin, "RH min", kPercent, false},
    DayColumn{Quantity::HumMax, "RH max", kPercent, false},
    DayColumn{Quantity::GustMax, "Gust", kKilometresPerHour, true},
    DayColumn{Quantity::Rain, "Rain", kMillimetres, false},
};
constexpr std::array kBarDayColumns = {
    DayColumn{Quantity::PressureMin, "Pn", kHectopascals, true},
    DayColumn{Quantity::PressureMax, "Px", kHectopascals, true},
};
// The columns the day's Tn and Tx give, after Tx's.
constexpr std::array<std::string_view, 3> kDayTemperatureHeadings = {"Mean", "HDD", "CDD"};
// Paired by index with kDayTemperatureHeadings. The list of texts in write_day_row() has the same
// order, mean, heating, cooling, and all three must change together.
constexpr std::array<std::string_view, 3> kDayTemperatureTitles = {
    "(Tn + Tx) / 2", "heating degree days, base 18", "cooling degree days, base 18"};

// "Thu 1": the weekday and the day of the month of a "dd/mm/yyyy" date of the page's month.
std::string day_label(const MonthReport& report, std::string_view date) {
  // Starts at Sunday, so weekday_of() has to count from Sunday as 0.
  constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
  // The first two characters are the day; the month and year come from the report and not from the
  // date. "01/02/2024" in the report of February 2024 gives day 1, a Thursday, so "Thu 1".
  const int day = parse_integer(date.substr(0, 2));
  const auto weekday = static_cast<std::size_t>(weekday_of(report.year, report.month, day));
  return std::string(kWeekdays.at(weekday)) + " " + std::to_string(day);
}

// A daily value's cell: the value (a dash when missing), marked partial or flagged, with its
// window's hours covered as its data and, when fewer than make a whole value, in view.
void write_value_cell(HtmlWriter& html, const DailyValue& v) {
  // The title is built from the hours outwards: a partial value over 18 hours reads "partial: 18
  // of 24 hours covered", and a flag's reason is added at the end.
  const bool short_of_hours = v.hours_covered < kMinimumHoursCovered;
  std::string title = std::to_string(v.hours_covered) + " of 24 hours covered";
  if (!v.tenths()) title = "no value; " + title;
  if (v.partial()) title = "partial: " + title;
  const std::string reason = flag_reason(v);
  if (!reason.empty()) title += "; " + reason;
  html.raw("<td class=\"number")
      .raw(v.partial() ? " partial" : "")
      .raw(v.tenths() ? "" : " missing");
  if (v.qc != Flag::None) html.raw(" qc-").raw(flag_name(v.qc));
  html.raw("\" data-hours=\"").number(v.hours_covered).raw("\" title=\"").text(title).raw("\">");
  html.text(v.tenths() ? std::string_view(v.text) : "—");
  // The hours are shown beside a value that falls short and beside a dash whose window had some
  // readings. A missing value with no hour covered shows the dash alone, as "0 h" would tell
  // nothing more.
  if (short_of_hours && (v.tenths() || v.hours_covered > 0)) {
    html.raw(" <small class=\"hours\">").number(v.hours_covered).raw("&#8239;h</small>");
  }
  html.raw("</td>");
}

// The day's mean or degree days, from its Tn and Tx: marked as the worse of the two.
void write_derived_cell(HtmlWriter& html, std::string_view text, const DailyValue& tn,
                        const DailyValue& tx) {
  // An empty text means that the day gave no mean or degree days: the cell is then a plain dash,
  // without the partial mark or flag of the one value that may be there.
  const bool partial = !text.empty() && (tn.partial() || tx.partial());
  // std::max picks the worse flag because Flag compares by its enumerators' order. That order must
  // keep running from None to the gravest.
  const Flag qc = text.empty() ? Flag::None : std::max(tn.qc, tx.qc);
  html.raw("<td class=\"number").raw(partial ? " partial" : "").raw(text.empty() ? " missing" : "");
  if (qc != Flag::None) html.raw(" qc-").raw(flag_name(qc));
  if (partial) html.raw("\" title=\"from a partial value");
  html.raw("\">").text(text.empty() ? "—" : text).raw("</td>");
}

// Must be given the same columns and the same `temperatures` as write_day_row(), or headings and
// cells no longer line up. It opens the tbody, which write_day_table() closes.
void write_day_head(HtmlWriter& html, std::span<const DayColumn> columns, bool temperatures) {
  html.raw("<thead><tr><th scope=\"col\">Day</th>");
  for (const DayColumn& c : columns) {
    html.raw("<th scope=\"col\" class=\"number\" data-quantity=\"").text(quantity_name(c.quantity));
    html.raw("\">").text(c.heading).raw(" <small>").text(c.unit).raw("<br>");
    html.text(window_hours(day_window_of(c.quantity))).raw("</small></th>");
    if (c.with_time) html.raw("<th scope=\"col\" class=\"time\">at</th>");
    // For any column but Tx the work ends here; after Tx come the three derived headings, when the
    // table has them.
    if (!temperatures || c.quantity != Quantity::TempMax) continue;
    for (std::size_t i = 0; i < kDayTemperatureHeadings.size(); ++i) {
      html.raw("<th scope=\"col\" class=\"number\" title=\"").text(kDayTemperatureTitles[i]);
      html.raw("\">").text(kDayTemperatureHeadings[i]).raw(" <small>");
      // The first derived column, the mean, is in degrees; the two after it are in degree days.
      html.text(i == 0 ? kCelsius : kDegreeDays).raw("</small></th>");
    }
  }
  html.raw("</tr></thead>\n<tbody>\n");
}

// `n` is the station's index in the report's table. The cells follow the same path as
// write_day_head(): value, time if the column has one, then the derived cells after Tx.
void write_day_row(HtmlWriter& html, const MonthReport& report, const ReportDay& day, std::size_t n,
                   std::span<const DayColumn> columns, bool temperatures) {
  html.raw("<tr data-date=\"").text(iso_date(day.date)).raw("\"><th scope=\"row\" class=\"day\">");
  html.text(day_label(report, day.date)).raw("</th>");
  for (const DayColumn& c : columns) {
    const DailyValue& v = day.value(n, c.quantity);
    write_value_cell(html, v);
    if (c.with_time)
      html.raw("<td class=\"time\">").text(v.tenths() ? v.time.view() : "").raw("</td>");
    if (!temperatures || c.quantity != Quantity::TempMax) continue;
    // Past the test above the column is Tx, so `v` is the day's maximum and just the minimum has
    // to be fetched.
    const DailyValue& tn = day.value(n, Quantity::TempMin);
    const DayTemperatures t = day_temperatures(tn, v);
    for (const std::string* text : {&t.mean, &t.heating, &t.cooling}) {
      write_derived_cell(html, *text, tn, v);
    }
  }
  html.raw("</tr>\n");
}

// The station's daily values day by day, with the hours each covered: the quantities the summary
// shows a value of on some day.
void write_day_table(HtmlWriter& html, const MonthReport& report, std::size_t n) {
  // Any kind but ISS takes the barometer's columns. The section's choice of chart makes the same
  // split, and reported_stations() gives no other kinds than ISS and BAR.
  const bool iss = report.stations.kinds[n] == StationKind::ISS;
  std::vector<DayColumn> columns;
  for (const DayColumn& c : iss ? std::span<const DayColumn>(kIssDayColumns)
                                : std::span<const DayColumn>(kBarDayColumns)) {
    // A quantity without a value on any summarised day loses its column, so a table can have fewer
    // columns than its list, or none but the day when no day is summarised.
    if (has_any_value(report.days, n, c.quantity)) columns.push_back(c);
  }
  const auto shown = [&](Quantity q) {
    return std::ranges::any_of(columns, [&](const DayColumn& c) { return c.quantity == q; });
  };
  // The mean and degree days need both temperatures. With Tx alone the three columns are left out,
  // rather than shown as dashes on every day.
  const bool temperatures = shown(Quantity::TempMin) && shown(Quantity::TempMax);
  html.raw("<div class=\"scroll\"><table class=\"days\" data-station=\"");
  html.number(static_cast<double>(n + 1));
  html.raw("\">\n<caption>Day by day, ").text(report.stations.TabNomStations[n]);
  html.raw(
      "<span class=\"note\">Each value over its window (UTC hours under its heading); a value "
      "whose window had fewer than ");
  // The limit is written from the constant, so this note follows it when it changes.
  html.number(kMinimumHoursCovered);
  html.raw(
      " hours holding a reading is partial, shows its hours covered and is left out of the "
      "monthly figures; ! marks an error, ? a suspect value.</span></caption>\n");
  write_day_head(html, columns, temperatures);
  for (const ReportDay& day : report.days)
    write_day_row(html, report, day, n, columns, temperatures);
  html.raw("</tbody>\n</table></div>\n");
}

// The station's figures against its own averages of the calendar month, when it has any.
void write_month_averages(HtmlWriter& html, const MonthReport& report,
                          const StationFigures& station) {
  // The averages are empty when no station has any, so a station's index can lie past their end.
  if (station.station >= report.averages.size()) return;
  std::vector<AverageRow> rows;
  for (const FigureAverage& average : report.averages[station.station]) {
    // The station's figures may lack one that has an average. The row is still written, with an
    // empty value that is not valid, so that the average itself is seen.
    const Figure* f = figure_of(station.figures, average.id);
    // The month is 0 because these rows go out as OfTheMonth, a table that does not read it; by
    // month, 0 would make month_name() throw.
    rows.push_back({0, average.id, f != nullptr ? f->value : std::string(),
                    f != nullptr && f->valid, average.average});
  }
  write_averages_table(html, rows, AverageRows::OfTheMonth,
                       "The mean of this calendar month over the earlier years whose figure is "
                       "valid; a figure of this month that is not valid shows no departure.");
}

// `station` must come from this same report: its index is used here for the kind, the names, the
// chart, the averages and the days alike.
void write_station_section(HtmlWriter& html, const MonthReport& report,
                           const StationFigures& station) {
  const std::size_t n = station.station;
  const StationKind kind = report.stations.kinds[n];
  html.raw("<section class=\"station\" id=\"station-").number(static_cast<double>(n + 1));
  html.raw("\">\n<h2>").text(report.stations.TabNomStations[n]).raw(" <small>");
  html.text(report.stations.TabIdStations[n]).text(", ").text(kind_text(kind));
  html.raw("</small></h2>\n");
  if (kind == StationKind::ISS) {
    write_iss_chart(html, report, n);
  } else {
    write_bar_chart(html, report, n);
  }
  write_figures_table(html, station, "Monthly figures", verdict_text);
  write_figure_checks(html, station);
  write_month_averages(html, report, station);
  write_day_table(html, report, n);
  html.raw("</section>\n");
}

// The numbers here are plain text: 20 hours, 5 days in all and 3 in a row do not follow the code.
// A change of kMinimumHoursCovered or of the validity rules has to be made here too.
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

// The columns of the episodes' table that the page shows, by their place in it, and their
// headings.
struct ShownEpisodeColumn {
  // The place in EpisodeCells, which is not the place in the list below: cell 2 is not shown, so
  // from "Quantity" on a cell's number is one more than its index in the list.
  std::size_t cell;
  std::string_view heading;
  bool number;
};
// kAcceptedColumns counts entries of this list and not cells: the first seven are cells 0, 1, 3,
// 4, 5, 6 and 7, which end at "Readings". An entry added or moved before that point changes what
// accepted episodes show.
constexpr std::array kShownEpisodeColumns = {
    ShownEpisodeColumn{0, "Episode", true},   ShownEpisodeColumn{1, "Station", false},
    ShownEpisodeColumn{3, "Quantity", false}, ShownEpisodeColumn{4, "Test", false},
    ShownEpisodeColumn{5, "From", false},     ShownEpisodeColumn{6, "To", false},
    ShownEpisodeColumn{7, "Readings", true},  ShownEpisodeColumn{8, "Worst", true},
    ShownEpisodeColumn{9, "Limit", true},     ShownEpisodeColumn{10, "Flag", false},
};
// Of an accepted episode, the columns up to its readings, then the operator's note.
constexpr std::size_t kAcceptedColumns = 7;
// The flag and the note by their places in EpisodeCells. The note is no entry of
// kShownEpisodeColumns; write_accepted_episode() writes it as a last cell of its own.
constexpr std::size_t kFlagCell = 10;
constexpr std::size_t kNoteCell = 11;

// `last` is a heading for one more column after the listed ones, and empty for none. The tbody
// opened here is closed by write_readings_to_check().
void write_episode_head(HtmlWriter& html, std::span<const ShownEpisodeColumn> columns,
                        std::string_view last) {
  html.raw("<thead><tr>");
  for (const ShownEpisodeColumn& c : columns) {
    html.raw(c.number ? "<th scope=\"col\" class=\"number\">" : "<th scope=\"col\">");
    html.text(c.heading).raw("</th>");
  }
  if (!last.empty()) html.raw("<th scope=\"col\">").text(last).raw("</th>");
  html.raw("</tr></thead>\n<tbody>\n");
}

void write_episode_cells(HtmlWriter& html, std::span<const ShownEpisodeColumn> columns,
                         const EpisodeCells& cells) {
  for (const ShownEpisodeColumn& c : columns) {
    // The flag's cell uses its text twice, as the end of its "qc-" class and as what is shown, so
    // the flag's word must match the style's class names.
    const bool flag = c.cell == kFlagCell;
    html.raw(c.number ? "<td class=\"number\">" : flag ? "<td class=\"qc-" : "<td>");
    if (flag) html.text(cells[c.cell]).raw("\">");
    html.text(cells[c.cell]).raw("</td>");
  }
}

// An episode still flagged, and under it the [[accept]] block that settles it.
void write_flagged_episode(HtmlWriter& html, const MonthReport& report, const QcEpisode& episode,
                           const EpisodeCells& cells) {
  html.raw("<tr data-episode=\"").text(cells[0]).raw("\" data-flag=\"");
  html.text(cells[kFlagCell]).raw("\">");
  write_episode_cells(html, kShownEpisodeColumns, cells);
  html.raw("</tr>\n");
  // An episode without a block gets its own row and no second one.
  const std::string block = accept_block(report, episode);
  if (block.empty()) return;
  // The block spans the full width of the table, taken from the list's size so that it follows
  // added columns.
  html.raw("<tr class=\"accept\"><td colspan=\"").number(kShownEpisodeColumns.size());
  html.raw("\"><pre>").text(block).raw("</pre></td></tr>\n");
}

// Shows the leading columns and the operator's note; the worst value, the limit and the flag are
// left out. data-flag says "accepted" where a flagged row gives its flag.
void write_accepted_episode(HtmlWriter& html, const EpisodeCells& cells) {
  html.raw("<tr data-episode=\"").text(cells[0]).raw("\" data-flag=\"accepted\">");
  write_episode_cells(html, std::span(kShownEpisodeColumns).first(kAcceptedColumns), cells);
  html.raw("<td>").text("accepted: ").text(cells[kNoteCell]).raw("</td></tr>\n");
}

}  // namespace

// Writes nothing when the report has no checks, which differs from checks that found nothing:
// those get a section that says so. Otherwise the episodes go into two tables, those still flagged
// and those accepted.
void write_readings_to_check(HtmlWriter& html, const MonthReport& report) {
  if (!report.checks) return;
  const std::string file = "Tavrolin_" + month_text(report.year, report.month) + ".qc.csv";
  html.raw("<section class=\"readings-to-check\" id=\"readings-to-check\">\n");
  html.raw("<h2>Readings to check</h2>\n");
  const std::size_t total = report.checks->episodes().list.size();
  if (total == 0) {
    html.raw("<p>").text("No reading failed a check.").raw("</p>\n</section>\n");
    return;
  }
  const std::span<const QcFinding> findings = report.checks->findings();
  // An episode is judged by its first finding: `first` is an index into the findings, which must
  // be settled before the page is written for the split to hold.
  const auto accepted = [&](const QcEpisode& e) { return findings[e.first].accepted(); };
  const auto accepted_count =
      static_cast<std::size_t>(std::ranges::count_if(report.checks->episodes().list, accepted));
  // One count for both tables. The flagged episodes are written first and the accepted ones get
  // the room that is left: with a limit of 10, 8 flagged and 5 accepted, the page shows 8 and 2,
  // and its last line says 3 more.
  std::size_t shown = 0;
  // Each call walks all the episodes and skips those of the other sort. Once the limit is reached
  // the walk goes on, but writes and counts no more.
  const auto write_rows = [&](bool of_accepted) {
    for_each_episode_row(report, [&](const QcEpisode& episode, const EpisodeCells& cells) {
      if (accepted(episode) != of_accepted || shown == kMostEpisodesShown) return;
      if (of_accepted) {
        write_accepted_episode(html, cells);
      } else {
        write_flagged_episode(html, report, episode, cells);
      }
      ++shown;
    });
  };
  // When every episode is accepted a sentence takes the place of the table, so that no empty one
  // is shown.
  if (accepted_count < total) {
    html.raw("<div class=\"scroll\"><table class=\"episodes\">\n<caption>");
    html.text("Episodes of readings that failed a check").raw("<span class=\"note\">");
    html.text(
        "Each a run of readings of one station, quantity and test, in file order, with the worst "
        "of them and its limit. The summary and the month's figures keep these readings as read. "
        "Under each, the [[accept]] table that settles it, to paste into the configuration file "
        "(--config) with a note once the readings are known to be right.");
    html.raw("</span></caption>\n");
    write_episode_head(html, kShownEpisodeColumns, {});
    write_rows(false);
    html.raw("</tbody>\n</table></div>\n");
  } else {
    html.raw("<p>").text("No reading is left to check.").raw("</p>\n");
  }
  if (accepted_count > 0) {
    html.raw("<div class=\"scroll\"><table class=\"accepted\">\n<caption>");
    html.text("Accepted by the operator").raw("<span class=\"note\">");
    html.text(
        "Readings that failed a check and that an [[accept]] of the configuration file "
        "settled: they count as any other.");
    html.raw("</span></caption>\n");
    write_episode_head(html, std::span(kShownEpisodeColumns).first(kAcceptedColumns), "Note");
    write_rows(true);
    html.raw("</tbody>\n</table></div>\n");
  }
  html.raw("<p class=\"more\">");
  // Counts the episodes of both sorts that the limit kept out; the file's name follows in either
  // case.
  if (total > shown) {
    html.text("and ").number(static_cast<double>(total - shown)).text(" more episodes; ");
  }
  html.text("each reading is in ").text(file).raw("</p>\n</section>\n");
}

// Gives the CSS class and the sentence for the page's state. An export that ran out is tested
// first and so outweighs the number of days: after 12 days it reads "before day 13 is complete",
// with "days 1–12" as what is held.
RunState run_state(const MonthReport& report) {
  const int n = report.days_summarised();
  if (!report.complete) {
    return {"incomplete", "Incomplete: the records end before day " + std::to_string(n + 1) +
                              " is complete (" + report.ended_early +
                              "); the summary and this report hold " +
                              (n == 0 ? std::string("no day") : day_range(n)) + "; exit status 3"};
  }
  // Tested before the count of zero. The exit status named above is just part of the sentence;
  // nothing here sets it.
  if (report.whole_month()) return {"complete", "Complete month, " + day_range(n)};
  if (n == 0) return {"in-progress", "month in progress, no day complete yet"};
  return {"in-progress", "month in progress, " + day_range(n)};
}

// Takes 1 to 12. Any other month throws std::out_of_range from at(); 0 becomes a huge index in the
// cast and is caught the same way.
std::string_view month_name(int month) {
  return kMonthNames.at(static_cast<std::size_t>(month - 1));
}

// Leaves the body open: the caller writes the content and must close body and html. The page's own
// rules come after the common style, in the order given, so that at equal specificity they win.
void write_page_start(HtmlWriter& html, std::string_view title,
                      std::initializer_list<std::string_view> own_style) {
  html.raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  html.raw("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  html.raw("<title>").text(title).raw("</title>\n<style>\n").raw(kPageStyle);
  if (own_style.size() != 0) html.raw("\n");
  for (const std::string_view rules : own_style) html.raw(rules);
  html.raw("</style>\n</head>\n<body>\n");
}

namespace {

// The records of the stations' record book that the month set or tied, when it names any.
void write_month_records(HtmlWriter& html, const MonthReport& report) {
  // Most months name no record, and the section with its heading is then left out. An item reads
  // station, record, scope, value and date, with " (tied)" at the end for a tie.
  if (report.records.empty()) return;
  html.raw("<section class=\"records-set\">\n<h2>Records set or tied this month</h2>\n");
  html.raw(
      "<p class=\"note\">As the record book in place names them; a run with --records "
      "brings it up to date.</p>\n<ul>\n");
  for (const MonthRecord& record : report.records) {
    html.raw("<li>").text(record.station).text(": ").text(record.record).text(", ");
    html.text(record.scope).text(": ").text(record.value).text(", ");
    html.raw("<span class=\"date\">").text(record.date).raw("</span>");
    html.text(record.tied ? " (tied)" : "").raw("</li>\n");
  }
  html.raw("</ul>\n</section>\n");
}

}  // namespace

// `figures` must be computed from this same report, since each entry's station index is looked up
// in the report's tables. The sections follow the order of `figures`, while the table of stations
// at the top follows reported_stations().
void write_report_page(HtmlWriter& html, const MonthReport& report,
                       const std::vector<StationFigures>& figures, const SiteHeading& heading) {
  write_page_start(html,
                   titled_with_site(heading, "Tavrolin " + month_text(report.year, report.month) +
                                                 ": the month at a glance"));
  html.raw("<header>\n");
  write_site_heading(html, heading);
  html.raw("<h1>");
  html.text(month_name(report.month)).text(" ");
  html.number(report.year).raw("</h1>\n");
  const RunState state = run_state(report);
  html.raw("<p class=\"state ").raw(state.css_class).raw("\">").text(state.sentence);
  html.raw("</p>\n");
  write_stations_table(html, report);
  html.raw("</header>\n<main>\n");
  write_month_records(html, report);
  for (const StationFigures& station : figures) write_station_section(html, report, station);
  write_readings_to_check(html, report);
  html.raw("</main>\n<footer>\n").raw(kNotes).raw("</footer>\n</body>\n</html>\n");
  html.flush();
}

std::string report_page(const MonthReport& report, const std::vector<StationFigures>& figures,
                        const SiteHeading& heading) {
  HtmlWriter html;
  // Room for the sections at once: a page of twenty stations is some hundreds of kilobytes, and
  // growing it step by step would copy it over and over into fresh memory.
  constexpr std::size_t kBytesPerStation = std::size_t{24} * 1024;
  // The one added to the number of stations leaves room for the header, the style and the notes:
  // twenty stations give 21 * 24 KiB = 504 KiB.
  html.reserve((figures.size() + 1) * kBytesPerStation);
  write_report_page(html, report, figures, heading);
  return html.take();
}

}  // namespace tavrolin
