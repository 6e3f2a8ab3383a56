#include "report/page.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "report/charts.hpp"
#include "report/html_writer.hpp"
#include "report/page_style.hpp"
#include "report/quality.hpp"
#include "report/tables.hpp"
#include "report/units.hpp"

namespace tavrolin {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace

FigureLabel figure_label(FigureId id) {
  switch (id) {
    case FigureId::TempMinMean:
      return {"Mean of the daily minima", {}, kCelsius};
    case FigureId::TempMaxMean:
      return {"Mean of the daily maxima", {}, kCelsius};
    case FigureId::TempMean:
      return {"Mean of (Tn + Tx) / 2", {}, kCelsius};
    case FigureId::TempMaxHighest:
      return {"Highest maximum", {}, kCelsius};
    case FigureId::TempMinLowest:
      return {"Lowest minimum", {}, kCelsius};
    case FigureId::TempMinHighest:
      return {"Highest minimum", {}, kCelsius};
    case FigureId::TempMaxLowest:
      return {"Lowest maximum", {}, kCelsius};
    case FigureId::RainTotal:
      return {"Rain total", {}, kMillimetres};
    case FigureId::RainWettest:
      return {"Wettest day", {}, kMillimetres};
    case FigureId::RainDays1mm:
      return {"Days with rain ≥ 1.0", kMillimetres, kDays};
    case FigureId::RainDays10mm:
      return {"Days with rain ≥ 10.0", kMillimetres, kDays};
    case FigureId::DaysTxGe25:
      return {"Days with Tx ≥ 25.0", kCelsius, kDays};
    case FigureId::DaysTxGe30:
      return {"Days with Tx ≥ 30.0", kCelsius, kDays};
    case FigureId::DaysTnGe20:
      return {"Days with Tn ≥ 20.0", kCelsius, kDays};
    case FigureId::DaysTnLt0:
      return {"Days with Tn < 0.0", kCelsius, kDays};
    case FigureId::DaysTxLt0:
      return {"Days with Tx < 0.0", kCelsius, kDays};
    case FigureId::HeatingDegreeDays:
      return {"Heating degree days, base 18", kCelsius, kDegreeDays};
    case FigureId::CoolingDegreeDays:
      return {"Cooling degree days, base 18", kCelsius, kDegreeDays};
    case FigureId::HumMinLowest:
      return {"Lowest humidity", {}, kPercent};
    case FigureId::GustMaxHighest:
      return {"Highest gust", {}, kKilometresPerHour};
    case FigureId::PressureMinLowest:
      return {"Lowest sea-level pressure", {}, kHectopascals};
    case FigureId::PressureMaxHighest:
      return {"Highest sea-level pressure", {}, kHectopascals};
    case FigureId::PressureMean:
      return {"Mean of (min + max) / 2", {}, kHectopascals};
  }
  return {};
}

namespace {

// The completeness table's columns: humidity minimum and maximum share one window and one count.
// Each heading is followed by its window's UTC hours.
struct CoverageColumn {
  Quantity quantity;
  std::string_view heading;
};
constexpr std::array kIssColumns = {
    CoverageColumn{Quantity::TempMin, "Tn"},   CoverageColumn{Quantity::TempMax, "Tx"},
    CoverageColumn{Quantity::Rain, "Rain"},    CoverageColumn{Quantity::HumMin, "Humidity"},
    CoverageColumn{Quantity::GustMax, "Gust"},
};
constexpr std::array kBarColumns = {
    CoverageColumn{Quantity::PressureMin, "Pressure"},
};

std::string day_range(int days) {
  if (days == 1) return "day 1";
  return "days 1–" + std::to_string(days);
}

// What the configuration file says of a station, under its name: "Roof · 48.11° N, 1.68° W ·
// 35 m · WMO 07130", each part where given.
void write_station_info(HtmlWriter& html, const StationInfo& info) {
  if (info.empty()) return;
  html.raw("<br><small>");
  std::string_view separator;
  const auto part = [&] { html.text(std::exchange(separator, " · ")); };
  if (!info.name.empty()) {
    part();
    html.text(info.name);
  }
  if (info.latitude) {
    part();
    html.number(std::abs(*info.latitude)).text(*info.latitude < 0 ? "° S" : "° N");
  }
  if (info.longitude) {
    html.text(info.latitude ? ", " : std::exchange(separator, " · "));
    html.number(std::abs(*info.longitude)).text(*info.longitude < 0 ? "° W" : "° E");
  }
  if (info.elevation) {
    part();
    html.number(*info.elevation).text(" m");
  }
  if (!info.wmo_index.empty()) {
    part();
    html.text("WMO ").text(info.wmo_index);
  }
  html.raw("</small>");
}

void write_stations_table(HtmlWriter& html, const MonthReport& report) {
  html.raw("<div class=\"scroll\"><table class=\"stations\">\n<caption>Stations</caption>\n");
  html.raw("<thead><tr><th scope=\"col\">Station</th><th scope=\"col\">Identifier</th>");
  html.raw("<th scope=\"col\">Kind</th><th scope=\"col\">Gives</th></tr></thead>\n<tbody>\n");
  for (const std::size_t n : reported_stations(report.stations)) {
    const StationKind kind = report.stations.kinds[n];
    html.raw("<tr><th scope=\"row\"><a href=\"#station-").number(static_cast<double>(n + 1));
    html.raw("\">").text(report.stations.TabNomStations[n]).raw("</a>");
    if (n < report.station_info.size()) write_station_info(html, report.station_info[n]);
    html.raw("</th><td>");
    html.text(report.stations.TabIdStations[n]).raw("</td><td>").text(kind_text(kind));
    html.raw("</td><td>");
    html.text(kind == StationKind::ISS ? "temperature, humidity, gust, rain"
                                       : "sea-level pressure");
    html.raw("</td></tr>\n");
  }
  html.raw("</tbody>\n</table></div>\n");
}

}  // namespace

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
  const int day = c.date.size() >= 10 ? (c.date[8] - '0') * 10 + (c.date[9] - '0') : 0;
  return c.time.empty() ? ordinal(day) : ordinal(day) + " " + c.time;
}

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
  const FigureLabel label = figure_label(id);
  std::string subject = "the " + std::string(label.label);
  const std::size_t first = 4;
  if (subject[first] >= 'A' && subject[first] <= 'Z') subject[first] += 'a' - 'A';
  if (!label.label_unit.empty()) subject += " " + std::string(label.label_unit);
  return subject;
}

void write_figure_row(HtmlWriter& html, const Figure& f, const FigureVerdict& verdict) {
  const FigureLabel label = figure_label(f.id);
  const Flag qc = f.qc();
  html.raw("<tr data-figure=\"").text(figure_name(f.id)).raw("\" class=\"");
  html.raw(f.valid ? "valid" : "invalid").raw("\" data-missing-days=\"").number(f.missing_days);
  if (qc != Flag::None) html.raw("\" data-qc=\"").raw(flag_name(qc));
  html.raw("\"><th scope=\"row\">").text(label.label);
  if (!label.label_unit.empty()) html.text(" ").text(label.label_unit);
  // The cell's kind stays its last class, which a program reading the page keys it by.
  html.raw("</th><td class=\"number");
  if (qc != Flag::None) html.raw(" qc-").raw(flag_name(qc));
  html.raw(" value");
  if (qc != Flag::None)
    html.raw("\" title=\"").text(flag_name(qc)).text(": set by or counting a flagged daily value");
  html.raw("\">").text(f.value.empty() ? "—" : f.value);
  html.raw("</td><td>").text(label.unit).raw("</td><td class=\"date\">").text(f.date);
  html.raw("</td><td class=\"time\">").text(f.time).raw("</td><td class=\"verdict\">");
  html.text(verdict(f)).raw("</td></tr>\n");
}

}  // namespace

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

void write_averages_table(HtmlWriter& html, std::span<const AverageRow> rows, AverageRows kind,
                          std::string_view note) {
  if (rows.empty()) return;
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

std::string check_text(const Figure& f) {
  if (f.checks.empty()) return {};
  std::string text = "check: " + figure_subject(f.id);
  // An extreme or the wettest day is set by one value; any other figure counts its days.
  if (!f.date.empty()) {
    const FigureCheck& c = f.checks.front();
    return text + ", " + day_and_time(c) + ", " + failed_test_text(c.test);
  }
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

void write_coverage_cell(HtmlWriter& html, const DailyValue& v) {
  if (v.text.empty()) {
    html.raw("<td class=\"number missing\" title=\"no value\">");
    html.number(v.hours_covered).raw("</td>");
    return;
  }
  std::string title = v.partial() ? "partial" : "";
  const std::string reason = flag_reason(v);
  if (!reason.empty()) title += (title.empty() ? "" : "; ") + reason;
  html.raw("<td class=\"number").raw(v.partial() ? " partial" : "");
  if (v.qc != Flag::None) html.raw(" qc-").raw(flag_name(v.qc));
  if (!title.empty()) html.raw("\" title=\"").text(title);
  html.raw("\">").number(v.hours_covered).raw("</td>");
}

void write_coverage_table(HtmlWriter& html, const MonthReport& report, std::size_t n) {
  std::vector<CoverageColumn> columns;
  const bool iss = report.stations.kinds[n] == StationKind::ISS;
  for (const CoverageColumn& c : iss ? std::span<const CoverageColumn>(kIssColumns)
                                     : std::span<const CoverageColumn>(kBarColumns)) {
    if (has_any_value(report.days, n, c.quantity)) columns.push_back(c);
  }
  html.raw("<div class=\"scroll\"><table class=\"completeness\" data-station=\"");
  html.number(static_cast<double>(n + 1));
  html.raw(
      "\">\n<caption>Hours covered<span class=\"note\">UTC hours of each daily value's window "
      "in which a record carried a reading; fewer than 20 makes the value partial, and partial "
      "or missing values are left out of the monthly figures.</span></caption>\n<thead><tr><th "
      "scope=\"col\">Day</th>");
  for (const CoverageColumn& c : columns) {
    html.raw("<th scope=\"col\" class=\"number\">").text(c.heading).raw("<br>");
    html.text(window_hours(day_window_of(c.quantity))).raw("</th>");
  }
  html.raw("</tr></thead>\n<tbody>\n");
  for (const ReportDay& day : report.days) {
    html.raw("<tr><th scope=\"row\" class=\"day\">").text(day.date).raw("</th>");
    for (const CoverageColumn& c : columns) write_coverage_cell(html, day.value(n, c.quantity));
    html.raw("</tr>\n");
  }
  html.raw("</tbody>\n</table></div>\n");
}

// The station's figures against its own averages of the calendar month, when it has any.
void write_month_averages(HtmlWriter& html, const MonthReport& report,
                          const StationFigures& station) {
  if (station.station >= report.averages.size()) return;
  std::vector<AverageRow> rows;
  for (const FigureAverage& average : report.averages[station.station]) {
    const Figure* f = figure_of(station.figures, average.id);
    rows.push_back({0, average.id, f != nullptr ? f->value : std::string(),
                    f != nullptr && f->valid, average.average});
  }
  write_averages_table(html, rows, AverageRows::OfTheMonth,
                       "The mean of this calendar month over the earlier years whose figure is "
                       "valid; a figure of this month that is not valid shows no departure.");
}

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
  write_coverage_table(html, report, n);
  html.raw("</section>\n");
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

// The columns of the episodes' table that the page shows, by their place in it, and their
// headings.
struct ShownEpisodeColumn {
  std::size_t cell;
  std::string_view heading;
  bool number;
};
constexpr std::array kShownEpisodeColumns = {
    ShownEpisodeColumn{0, "Episode", true},   ShownEpisodeColumn{1, "Station", false},
    ShownEpisodeColumn{3, "Quantity", false}, ShownEpisodeColumn{4, "Test", false},
    ShownEpisodeColumn{5, "From", false},     ShownEpisodeColumn{6, "To", false},
    ShownEpisodeColumn{7, "Readings", true},  ShownEpisodeColumn{8, "Worst", true},
    ShownEpisodeColumn{9, "Limit", true},     ShownEpisodeColumn{10, "Flag", false},
};
// Of an accepted episode, the columns up to its readings, then the operator's note.
constexpr std::size_t kAcceptedColumns = 7;
constexpr std::size_t kFlagCell = 10;
constexpr std::size_t kNoteCell = 11;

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
  const std::string block = accept_block(report, episode);
  if (block.empty()) return;
  html.raw("<tr class=\"accept\"><td colspan=\"").number(kShownEpisodeColumns.size());
  html.raw("\"><pre>").text(block).raw("</pre></td></tr>\n");
}

void write_accepted_episode(HtmlWriter& html, const EpisodeCells& cells) {
  html.raw("<tr data-episode=\"").text(cells[0]).raw("\" data-flag=\"accepted\">");
  write_episode_cells(html, std::span(kShownEpisodeColumns).first(kAcceptedColumns), cells);
  html.raw("<td>").text("accepted: ").text(cells[kNoteCell]).raw("</td></tr>\n");
}

}  // namespace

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
  const auto accepted = [&](const QcEpisode& e) { return findings[e.first].accepted(); };
  const auto accepted_count =
      static_cast<std::size_t>(std::ranges::count_if(report.checks->episodes().list, accepted));
  std::size_t shown = 0;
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
  if (total > shown) {
    html.text("and ").number(static_cast<double>(total - shown)).text(" more episodes; ");
  }
  html.text("each reading is in ").text(file).raw("</p>\n</section>\n");
}

RunState run_state(const MonthReport& report) {
  const int n = report.days_summarised();
  if (!report.complete) {
    return {"incomplete", "Incomplete: the records end before day " + std::to_string(n + 1) +
                              " is complete (" + report.ended_early +
                              "); the summary and this report hold " +
                              (n == 0 ? std::string("no day") : day_range(n)) + "; exit status 3"};
  }
  if (report.whole_month()) return {"complete", "Complete month, " + day_range(n)};
  if (n == 0) return {"in-progress", "month in progress, no day complete yet"};
  return {"in-progress", "month in progress, " + day_range(n)};
}

std::string_view month_name(int month) {
  return kMonthNames.at(static_cast<std::size_t>(month - 1));
}

void write_page_start(HtmlWriter& html, std::string_view title,
                      std::initializer_list<std::string_view> own_style) {
  html.raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  html.raw("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  html.raw("<title>").text(title).raw("</title>\n<style>\n").raw(kPageStyle);
  if (own_style.size() != 0) html.raw("\n");
  for (const std::string_view rules : own_style) html.raw(rules);
  html.raw("</style>\n</head>\n<body>\n");
}

void write_report_page(HtmlWriter& html, const MonthReport& report,
                       const std::vector<StationFigures>& figures) {
  write_page_start(html,
                   "Tavrolin " + month_text(report.year, report.month) + ": the month at a glance");
  html.raw("<header>\n<h1>");
  html.text(month_name(report.month)).text(" ");
  html.number(report.year).raw("</h1>\n");
  const RunState state = run_state(report);
  html.raw("<p class=\"state ").raw(state.css_class).raw("\">").text(state.sentence);
  html.raw("</p>\n");
  write_stations_table(html, report);
  html.raw("</header>\n<main>\n");
  for (const StationFigures& station : figures) write_station_section(html, report, station);
  write_readings_to_check(html, report);
  html.raw("</main>\n<footer>\n").raw(kNotes).raw("</footer>\n</body>\n</html>\n");
  html.flush();
}

std::string report_page(const MonthReport& report, const std::vector<StationFigures>& figures) {
  HtmlWriter html;
  // Room for the sections at once: a page of twenty stations is some hundreds of kilobytes, and
  // growing it step by step would copy it over and over into fresh memory.
  constexpr std::size_t kBytesPerStation = std::size_t{24} * 1024;
  html.reserve((figures.size() + 1) * kBytesPerStation);
  write_report_page(html, report, figures);
  return html.take();
}

}  // namespace tavrolin
