#include "history/records.hpp"

#include <algorithm>

#include "history/history_style.hpp"
#include "history/year_figures.hpp"
#include "report/html_writer.hpp"
#include "report/month_report.hpp"
#include "report/page.hpp"
#include "report/units.hpp"

namespace tavrolin {

namespace {

constexpr std::array<std::string_view, kRecordCount> kRecordNames = {
    "temp_max_highest", "temp_max_lowest",  "temp_min_highest",    "temp_min_lowest",
    "rain_wettest_day", "gust_max_highest", "pressure_min_lowest", "pressure_max_highest",
    "month_warmest",    "month_coldest",    "month_wettest",       "month_driest"};

constexpr std::array<std::string_view, kRecordCount> kRecordLabels = {
    "Highest maximum",
    "Lowest maximum",
    "Highest minimum",
    "Lowest minimum",
    "Wettest day",
    "Highest gust",
    "Lowest sea-level pressure",
    "Highest sea-level pressure",
    "Warmest month (mean of (Tn + Tx) / 2)",
    "Coldest month (mean of (Tn + Tx) / 2)",
    "Wettest month",
    "Driest month"};

// A record of the days: the daily value it is taken of and which way it goes.
struct DailyRecord {
  RecordId id;
  Quantity quantity;
  bool highest;
};
constexpr std::array kDailyRecords = {
    DailyRecord{RecordId::TempMaxHighest, Quantity::TempMax, true},
    DailyRecord{RecordId::TempMaxLowest, Quantity::TempMax, false},
    DailyRecord{RecordId::TempMinHighest, Quantity::TempMin, true},
    DailyRecord{RecordId::TempMinLowest, Quantity::TempMin, false},
    DailyRecord{RecordId::RainWettestDay, Quantity::Rain, true},
    DailyRecord{RecordId::GustMaxHighest, Quantity::GustMax, true},
    DailyRecord{RecordId::PressureMinLowest, Quantity::PressureMin, false},
    DailyRecord{RecordId::PressureMaxHighest, Quantity::PressureMax, true},
};

// A record of the months: the monthly figure it is taken of and which way it goes.
struct MonthlyRecord {
  RecordId id;
  FigureId figure;
  bool highest;
};
constexpr std::array kMonthlyRecords = {
    MonthlyRecord{RecordId::MonthWarmest, FigureId::TempMean, true},
    MonthlyRecord{RecordId::MonthColdest, FigureId::TempMean, false},
    MonthlyRecord{RecordId::MonthWettest, FigureId::RainTotal, true},
    MonthlyRecord{RecordId::MonthDriest, FigureId::RainTotal, false},
};

std::string_view unit_of_record(RecordId id) {
  switch (id) {
    case RecordId::RainWettestDay:
    case RecordId::MonthWettest:
    case RecordId::MonthDriest:
      return kMillimetres;
    case RecordId::GustMaxHighest:
      return kKilometresPerHour;
    case RecordId::PressureMinLowest:
    case RecordId::PressureMaxHighest:
      return kHectopascals;
    default:
      return kCelsius;
  }
}

// Whether a value of `tenths` would stand as the scope's record: it beats what the scope holds
// strictly, so that the earlier of two equal values stands.
bool would_stand(const RecordScope& scope, RecordId id, bool highest, const WholeNumber& tenths) {
  const std::unique_ptr<const StationRecord>& held = scope.records[static_cast<std::size_t>(id)];
  return !held || (highest ? tenths > held->tenths : tenths < held->tenths);
}

void widen_period(RecordScope& scope, int year) {
  scope.first_year = scope.first_year == 0 ? year : std::min(scope.first_year, year);
  scope.last_year = std::max(scope.last_year, year);
}

bool gives(StationKind kind, Quantity quantity) {
  const std::span<const Quantity> quantities = quantities_of(kind);
  return std::ranges::find(quantities, quantity) != quantities.end();
}

std::string scope_text(std::size_t scope) {
  if (scope == 0) return "all";
  return (scope < 10 ? "0" : "") + std::to_string(scope);
}

}  // namespace

std::string_view record_name(RecordId id) {
  return kRecordNames[static_cast<std::size_t>(id)];
}

bool counts_for_records(const DailyValue& value) {
  return value.counts() && !value.flagged_error();
}

StationRecords& Records::station(const StationTable& table, std::size_t n) {
  for (StationRecords& station : stations_) {
    if (station.id == table.TabIdStations[n] && station.kind == table.kinds[n]) {
      station.name = table.TabNomStations[n];
      return station;
    }
  }
  stations_.push_back({table.TabNomStations[n], table.TabIdStations[n], table.kinds[n], {}});
  return stations_.back();
}

namespace {

using Scopes = std::array<RecordScope*, 2>;  // all time and the calendar month

// Keeps the candidate of `tenths`, made by `make` only when it stands in a scope, in each scope
// where it stands: most values beat no record, and their texts are never copied.
template <typename Make>
void offer(Scopes scopes, RecordId id, bool highest, const WholeNumber& tenths, const Make& make) {
  std::optional<StationRecord> candidate;
  for (RecordScope* scope : scopes) {
    if (!would_stand(*scope, id, highest, tenths)) continue;
    if (!candidate) candidate = make();
    scope->records[static_cast<std::size_t>(id)] = std::make_unique<StationRecord>(*candidate);
  }
}

void add_daily_records(Scopes scopes, StationKind kind, const MonthReport& report, std::size_t n) {
  for (const DailyRecord& daily : kDailyRecords) {
    if (!gives(kind, daily.quantity)) continue;
    for (const ReportDay& day : report.days) {
      const DailyValue& v = day.value(n, daily.quantity);
      if (!counts_for_records(v)) continue;
      offer(scopes, daily.id, daily.highest, *v.tenths(), [&] {
        return StationRecord{*v.tenths(), v.text, iso_date(day.date), std::string(v.time),
                             std::string(v.datetime)};
      });
    }
  }
}

void add_monthly_records(Scopes scopes, YearMonth month, const std::vector<Figure>& figures) {
  for (const MonthlyRecord& monthly : kMonthlyRecords) {
    for (const Figure& f : figures) {
      const std::optional<WholeNumber> tenths = figure_tenths(f.value);
      if (f.id != monthly.figure || !f.valid || !tenths) continue;
      offer(scopes, monthly.id, monthly.highest, *tenths, [&] {
        return StationRecord{*tenths, f.value, month_text(month.year, month.month), {}, {}};
      });
    }
  }
}

}  // namespace

void Records::add(const ComputedMonth& month) {
  if (!month.report) return;
  const MonthReport& report = *month.report;
  const auto m = static_cast<std::size_t>(month.month.month);
  const bool whole = stands_for_its_calendar_month(month);
  for (const StationFigures& figures : month.figures) {
    StationRecords& records = station(report.stations, figures.station);
    const Scopes scopes = {records.scopes.data(), &records.scopes[m]};
    for (RecordScope* scope : scopes) widen_period(*scope, month.month.year);
    add_daily_records(scopes, records.kind, report, figures.station);
    // A month that lacks days sets no month's record; its days' values stand as they are.
    if (whole) add_monthly_records(scopes, month.month, figures.figures);
  }
}

void for_each_records_line(const Records& records,
                           const std::function<void(const std::string&)>& line) {
  line(csv_header(kRecordColumns));
  for (const StationRecords& station : records.stations()) {
    const std::string name = station.name;
    const std::string id = station.id;
    for (std::size_t s = 0; s < station.scopes.size(); ++s) {
      const RecordScope& scope = station.scopes[s];
      const std::string scope_name = scope_text(s);
      const std::string first = std::to_string(scope.first_year);
      const std::string last = std::to_string(scope.last_year);
      for (std::size_t r = 0; r < kRecordCount; ++r) {
        const std::unique_ptr<const StationRecord>& record = scope.records[r];
        if (!record) continue;
        const std::array<std::string_view, kRecordColumns.size()> cells = {name,
                                                                           id,
                                                                           kind_text(station.kind),
                                                                           scope_name,
                                                                           kRecordNames[r],
                                                                           record->value,
                                                                           record->date,
                                                                           record->time,
                                                                           record->datetime,
                                                                           first,
                                                                           last};
        line(csv_row(cells, kRecordColumns));
      }
    }
  }
}

namespace {

// A daily extreme by its instant, "2024-07-18 23:30", so that its date and time name one day;
// the day it counts for, when another, in its title.
void write_instant(HtmlWriter& html, const StationRecord& record) {
  // The ISO text's own date and time: "yyyy-mm-ddThh:nn+hh:00".
  const std::string_view instant = record.datetime;
  const std::string_view date = instant.substr(0, instant.find('T'));
  html.raw("<time datetime=\"").text(instant).raw("\"");
  if (date != record.date) html.raw(" title=\"").text("for the day of " + record.date).raw("\"");
  html.raw(">").text(date).text(" ").text(record.time).raw("</time>");
}

void write_record_cell(HtmlWriter& html, const RecordScope& scope, std::size_t r) {
  const std::unique_ptr<const StationRecord>& record = scope.records[r];
  if (!record) {
    html.raw("<td class=\"number not-there\">—</td>");
    return;
  }
  html.raw("<td class=\"number\">").text(record->value).raw("<br><small class=\"date\">");
  if (record->datetime.empty()) {
    html.text(record->date);
    if (!record->time.empty()) html.text(" ").text(record->time);
  } else {
    write_instant(html, *record);
  }
  html.raw("</small></td>");
}

void write_station_records(HtmlWriter& html, const StationRecords& station, std::size_t n) {
  html.raw("<section class=\"station\" id=\"station-").number(static_cast<double>(n + 1));
  html.raw("\">\n<h2>").text(station.name).raw(" <small>").text(station.id).text(", ");
  html.text(kind_text(station.kind)).raw("</small></h2>\n");
  const RecordScope& all = station.scopes[0];
  html.raw("<p>").text("Period of record: ").number(all.first_year).text("–");
  html.number(all.last_year).raw("</p>\n");
  html.raw(
      "<div class=\"scroll\"><table class=\"records\">\n<caption>Records of all time and "
      "of each calendar month</caption>\n<thead><tr><th scope=\"col\">Record</th>"
      "<th scope=\"col\">Unit</th><th scope=\"col\" class=\"number\">All time</th>");
  for (int m = 1; m <= 12; ++m) {
    html.raw("<th scope=\"col\" class=\"number\">").text(month_name(m).substr(0, 3));
    html.raw("</th>");
  }
  html.raw("</tr></thead>\n<tbody>\n");
  for (std::size_t r = 0; r < kRecordCount; ++r) {
    const bool any = std::ranges::any_of(
        station.scopes, [&](const RecordScope& s) { return s.records[r] != nullptr; });
    if (!any) continue;
    html.raw("<tr data-record=\"").text(kRecordNames[r]).raw("\"><th scope=\"row\">");
    html.text(kRecordLabels[r]).raw("</th><td>").text(unit_of_record(static_cast<RecordId>(r)));
    html.raw("</td>");
    for (const RecordScope& scope : station.scopes) write_record_cell(html, scope, r);
    html.raw("</tr>\n");
  }
  html.raw("</tbody>\n</table></div>\n</section>\n");
}

}  // namespace

std::string records_page(const Records& records) {
  HtmlWriter html;
  write_page_start(html, "Tavrolin: the station's records", {kNotThereStyle});
  html.raw("<header>\n<h1>").text("The station's records").raw("</h1>\n</header>\n<main>\n");
  for (std::size_t n = 0; n < records.stations().size(); ++n) {
    write_station_records(html, records.stations()[n], n);
  }
  html.raw("</main>\n<footer>\n<section class=\"notes\">\n<h3>How to read it</h3>\n<p>");
  html.text(
      "Recomputed from the exports on every run. A day's value counts only when it is "
      "there, not partial and not flagged as an error; a month only when its figure is "
      "valid. On a tie the earlier one stands. The period of record is the years of the "
      "months computed. A daily extreme shows the legal date and time it was read, which may "
      "fall on another day than the one it counts for, days being fixed in UTC (a minimum read "
      "after 18 UTC counts for the next day, a maximum read before 06 UTC for the day before): "
      "its title then names that day.");
  html.raw("</p>\n</section>\n</footer>\n</body>\n</html>\n");
  return html.take();
}

}  // namespace tavrolin
