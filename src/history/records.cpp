/*
 * Gathers the extremes of each station over the computed months, writes them as CSV rows and as an
 * HTML page, and reads back from such a book the records that touch one month. Records::add passes
 * a month's days and figures to the add_ functions, and these offer candidates to the all-time
 * scope and, for days and months, to the calendar month's scope. There offer replaces the record
 * held, counts a tie or drops the value. The running spell and the year's rain stay in
 * StationRecords between calls, so months are to be added in calendar order.
 */
#include "history/records.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "base/calendar.hpp"
#include "base/integer.hpp"
#include "base/run_error.hpp"
#include "export/export_file.hpp"
#include "export/units.hpp"
#include "history/history_style.hpp"
#include "history/year_figures.hpp"
#include "report/html_writer.hpp"
#include "report/month_report.hpp"
#include "report/page.hpp"

namespace tavrolin {

namespace {

// Indexed by RecordId, so the order must follow the enum's. These names are what the book's rows
// carry and what record_of_name looks up: once one is changed, rows written under the old name are
// skipped. A name left out would still compile, the array's last entry being empty.
constexpr std::array<std::string_view, kRecordCount> kRecordNames = {
    "temp_max_highest",        "temp_max_lowest",  "temp_min_highest",      "temp_min_lowest",
    "rain_wettest_day",        "gust_max_highest", "pressure_min_lowest",   "pressure_max_highest",
    "month_warmest",           "month_coldest",    "month_wettest",         "month_driest",
    "hum_min_lowest",          "hum_max_highest",  "temp_mean_day_highest", "temp_mean_day_lowest",
    "temp_range_day_greatest", "year_wettest",     "year_driest",           "dry_spell_longest",
    "wet_spell_longest"};

// Indexed by RecordId like kRecordNames, entry for entry; a label moved alone would put a wrong
// title on a right value, both on the page and in records_of_month.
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
    "Driest month",
    "Lowest humidity",
    "Highest humidity",
    "Highest daily mean ((Tn + Tx) / 2)",
    "Lowest daily mean ((Tn + Tx) / 2)",
    "Greatest daily range (Tx − Tn)",
    "Wettest year",
    "Driest year",
    "Longest dry spell (days under 1 mm)",
    "Longest wet spell (days of 1 mm or more)"};

// The order of the page's rows: by quantity, the months', years' and spells' after the days'.
constexpr std::array kPageOrder = {
    RecordId::TempMaxHighest,     RecordId::TempMaxLowest,   RecordId::TempMinHighest,
    RecordId::TempMinLowest,      RecordId::DayMeanHighest,  RecordId::DayMeanLowest,
    RecordId::DayRangeGreatest,   RecordId::HumMinLowest,    RecordId::HumMaxHighest,
    RecordId::RainWettestDay,     RecordId::GustMaxHighest,  RecordId::PressureMinLowest,
    RecordId::PressureMaxHighest, RecordId::MonthWarmest,    RecordId::MonthColdest,
    RecordId::MonthWettest,       RecordId::MonthDriest,     RecordId::YearWettest,
    RecordId::YearDriest,         RecordId::DrySpellLongest, RecordId::WetSpellLongest};
// Catches a record added to the enum's count but not to the page. Only the number is checked: one
// id listed twice in place of another would pass.
static_assert(kPageOrder.size() == kRecordCount);

// A record of the days: the daily value it is taken of and which way it goes.
struct DailyRecord {
  RecordId id;
  Quantity quantity;
  // True when a larger value beats the record, false when a smaller one does.
  bool highest;
};
// One quantity may feed two records: each day's TempMax is offered both as the highest and as the
// lowest maximum, so a station's first counting day sets both.
constexpr std::array kDailyRecords = {
    DailyRecord{RecordId::TempMaxHighest, Quantity::TempMax, true},
    DailyRecord{RecordId::TempMaxLowest, Quantity::TempMax, false},
    DailyRecord{RecordId::TempMinHighest, Quantity::TempMin, true},
    DailyRecord{RecordId::TempMinLowest, Quantity::TempMin, false},
    DailyRecord{RecordId::RainWettestDay, Quantity::Rain, true},
    DailyRecord{RecordId::GustMaxHighest, Quantity::GustMax, true},
    DailyRecord{RecordId::PressureMinLowest, Quantity::PressureMin, false},
    DailyRecord{RecordId::PressureMaxHighest, Quantity::PressureMax, true},
    DailyRecord{RecordId::HumMinLowest, Quantity::HumMin, false},
    DailyRecord{RecordId::HumMaxHighest, Quantity::HumMax, true},
};

// A record of a figure of each day's Tn and Tx: how it is worked out and which way it goes.
struct TemperatureRecord {
  RecordId id;
  // Takes and gives tenths, Tn first: day_range depends on the order of the two.
  WholeNumber (*of)(const WholeNumber& tn, const WholeNumber& tx);
  bool highest;
};
// (Tn + Tx) / 2 rounded half away from zero, as the month's mean of them is.
WholeNumber day_mean(const WholeNumber& tn, const WholeNumber& tx) {
  // In tenths: Tn 5.1 and Tx 10.2 give 51 + 102 = 153, halved to 76.5 and rounded to 77, a mean of
  // 7.7; the same day below zero gives -77.
  return (tn + tx).divided_rounded(2);
}
WholeNumber day_range(const WholeNumber& tn, const WholeNumber& tx) {
  // Tn -3.2 and Tx 4.5 give 45 - (-32) = 77 tenths, a range of 7.7.
  return tx - tn;
}
constexpr std::array kTemperatureRecords = {
    TemperatureRecord{RecordId::DayMeanHighest, day_mean, true},
    TemperatureRecord{RecordId::DayMeanLowest, day_mean, false},
    TemperatureRecord{RecordId::DayRangeGreatest, day_range, true},
};

// A record of the months: the monthly figure it is taken of and which way it goes.
struct MonthlyRecord {
  RecordId id;
  FigureId figure;
  bool highest;
};
// The figures named here are looked for among the month's own by add_monthly_records; the month's
// validity is judged there and in Records::add, not by this table.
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
    case RecordId::YearWettest:
    case RecordId::YearDriest:
      return kMillimetres;
    case RecordId::HumMinLowest:
    case RecordId::HumMaxHighest:
      return kPercent;
    case RecordId::DrySpellLongest:
    case RecordId::WetSpellLongest:
      return kDays;
    case RecordId::GustMaxHighest:
      return kKilometresPerHour;
    case RecordId::PressureMinLowest:
    case RecordId::PressureMaxHighest:
      return kHectopascals;
    // The temperature records all come here. A new record of another quantity needs a case above,
    // or it would be shown in degrees without the compiler objecting.
    default:
      return kCelsius;
  }
}

void widen_period(RecordScope& scope, int year) {
  // A first_year of 0 stands for no year yet; without that test the minimum would stay 0. Years
  // 2021, 2019 and 2023 in turn leave the period 2019 to 2023.
  scope.first_year = scope.first_year == 0 ? year : std::min(scope.first_year, year);
  scope.last_year = std::max(scope.last_year, year);
}

// The scope's index as the book and the page's anchors write it: 0 gives "all", 3 gives "03", 12
// gives "12". month_record_of accepts just these forms, so the two change together.
std::string scope_text(std::size_t scope) {
  if (scope == 0) return "all";
  return (scope < 10 ? "0" : "") + std::to_string(scope);
}

// The civil day number of a day's "dd/mm/yyyy".
long long day_number(std::string_view date) {
  // "18/07/2024" is cut by position into 2024, 07 and 18, so the day and month need both their
  // digits. Day numbers let a spell run over the end of a month or year: 31/01 and 01/02 differ by
  // one.
  return days_from_civil(parse_integer(date.substr(6)), parse_integer(date.substr(3, 2)),
                         parse_integer(date.substr(0, 2)));
}

}  // namespace

std::string_view record_name(RecordId id) {
  return kRecordNames[static_cast<std::size_t>(id)];
}

// The one gate for daily values, shared by the daily, temperature and spell records. Its callers
// read *v.tenths() straight after it, so a value let through must have its tenths.
bool counts_for_records(const DailyValue& value) {
  return value.counts() && !value.flagged_error();
}

StationRecords& Records::station(const StationTable& table, std::size_t n) {
  for (StationRecords& station : stations_) {
    // The id alone does not make a station: the same id with another kind gets records of its own.
    // The name is no part of the match and is taken from the latest month, so a renamed station
    // keeps its records under its new name.
    if (station.id == table.TabIdStations[n] && station.kind == table.kinds[n]) {
      station.name = table.TabNomStations[n];
      return station;
    }
  }
  StationRecords added;
  added.name = table.TabNomStations[n];
  added.id = table.TabIdStations[n];
  added.kind = table.kinds[n];
  stations_.push_back(std::move(added));
  // The reference holds until a later call adds a station, which may move the vector's elements.
  // Stations stand in the order first met, which the page's sections and the book's rows follow.
  return stations_.back();
}

namespace {

// The scopes a value is offered to: all time and its calendar month, or all time alone.
using Scopes = std::span<RecordScope* const>;

// The value's text is kept beside its tenths: comparisons use the tenths, while the book and the
// page print the text. The time and datetime stay empty for records that have no instant.
StationRecord record_of(const WholeNumber& tenths, std::string value, std::string date,
                        std::string time = {}, std::string datetime = {}) {
  StationRecord record;
  record.tenths = tenths;
  record.value = std::move(value);
  record.date = std::move(date);
  record.time = std::move(time);
  record.datetime = std::move(datetime);
  return record;
}

// A later value equal to the record: counted, and named while few are.
void add_tie(StationRecord& held, std::string date) {
  // Every tie is counted, but only the first kNamedTies are named; write_ties works out how many
  // are unnamed from the difference.
  ++held.ties;
  if (held.also.size() < kNamedTies) held.also.push_back(std::move(date));
}

// Keeps the candidate of `tenths`, made by `make` only when it stands or ties in a scope, in
// each scope where it beats what the scope holds strictly, so that the earlier of two equal
// values stands and the later is named beside it: most values beat no record, and their texts
// are never copied.
template <typename Make>
void offer(Scopes scopes, RecordId id, bool highest, const WholeNumber& tenths, const Make& make) {
  std::optional<StationRecord> candidate;
  for (RecordScope* scope : scopes) {
    std::unique_ptr<StationRecord>& held = scope->records[static_cast<std::size_t>(id)];
    // An empty scope is beaten by whatever comes first. Testing held first also keeps the next
    // line from reading through a null pointer, as it looks at held only when beats is false.
    const bool beats = !held || (highest ? tenths > held->tenths : tenths < held->tenths);
    if (!beats && tenths != held->tenths) continue;
    if (!candidate) candidate = make();
    if (beats) {
      // A new record starts without ties, so those of the beaten one go with it. The candidate is
      // copied rather than moved because the next scope may need it too.
      held = std::make_unique<StationRecord>(*candidate);
    } else {
      add_tie(*held, candidate->date);
    }
  }
}

void add_daily_records(Scopes scopes, StationKind kind, const MonthReport& report, std::size_t n) {
  for (const DailyRecord& daily : kDailyRecords) {
    // Skips quantities that the station's kind does not give, before its days are read for them.
    if (!gives(kind, daily.quantity)) continue;
    for (const ReportDay& day : report.days) {
      const DailyValue& v = day.value(n, daily.quantity);
      if (!counts_for_records(v)) continue;
      // The lambda copies texts and is run by offer at once, if at all, so capturing by reference
      // the loop's variables is sound. The date is the day the value counts for; the datetime is
      // when it was read, which may be on another day.
      offer(scopes, daily.id, daily.highest, *v.tenths(), [&] {
        return record_of(*v.tenths(), v.text, iso_date(day.date), std::string(v.time),
                         std::string(v.datetime));
      });
    }
  }
}

// The records of a day's Tn and Tx together: only a day whose both count.
void add_temperature_records(Scopes scopes, StationKind kind, const MonthReport& report,
                             std::size_t n) {
  // Asks for TempMin alone and then reads TempMax as well, resting on a kind that gives the one
  // giving the other.
  if (!gives(kind, Quantity::TempMin)) return;
  for (const ReportDay& day : report.days) {
    const DailyValue& tn = day.value(n, Quantity::TempMin);
    const DailyValue& tx = day.value(n, Quantity::TempMax);
    if (!counts_for_records(tn) || !counts_for_records(tx)) continue;
    for (const TemperatureRecord& record : kTemperatureRecords) {
      const WholeNumber tenths = record.of(*tn.tenths(), *tx.tenths());
      // The report has no text for a figure worked out here, so it is written from the tenths. No
      // time is given, as the figure belongs to the whole day, and the page then shows the date
      // alone.
      offer(scopes, record.id, record.highest, tenths,
            [&] { return record_of(tenths, tenths.tenths_text(), iso_date(day.date)); });
    }
  }
}

void add_monthly_records(Scopes scopes, YearMonth month, const std::vector<Figure>& figures) {
  for (const MonthlyRecord& monthly : kMonthlyRecords) {
    for (const Figure& f : figures) {
      const std::optional<WholeNumber> tenths = figure_tenths(f.value);
      // A figure must be the one asked for, be valid and read as a number. Passing over the others
      // here means a month without a valid mean can still set a rain record.
      if (f.id != monthly.figure || !f.valid || !tenths) continue;
      offer(scopes, monthly.id, monthly.highest, *tenths,
            [&] { return record_of(*tenths, f.value, month_text(month.year, month.month)); });
    }
  }
}

// The month's rain total kept for its year when the month stands for its calendar month; with
// December, the year's total as the year table judges it sets the year's records when valid.
void add_year_records(RecordScope& all_time, StationRecords& station, const ComputedMonth& month,
                      const std::vector<Figure>& figures, bool whole) {
  const YearMonth ym = month.month;
  // The totals kept belong to one year. Clearing them at a change of year keeps a month missing
  // from the new year from being filled by the old year's total.
  if (station.year != ym.year) {
    station.year = ym.year;
    station.year_rain = {};
  }
  const Figure* rain = figure_of(figures, FigureId::RainTotal);
  // A month that lacks days leaves its place as the clearing left it, so that year_figure judges
  // the year without it.
  if (whole && rain != nullptr) station.year_rain[static_cast<std::size_t>(ym.month - 1)] = *rain;
  // The year is judged once, when December is added; a year whose December is not added sets no
  // record, even if its other months are there.
  if (ym.month != kMonthsInYear) return;
  std::array<int, kMonthsInYear> days{};
  for (int m = 1; m <= kMonthsInYear; ++m)
    days[static_cast<std::size_t>(m - 1)] = days_in_month(ym.year, m);
  // Judged by the year table's own function and given each month's length, February's 28 or 29
  // included, so that the records and the year's page agree on which totals are valid.
  const Figure year =
      year_figure(FigureId::RainTotal, FigureRule::TotalOrCount, station.year_rain, days);
  const std::optional<WholeNumber> tenths = figure_tenths(year.value);
  if (!year.valid || !tenths) return;
  RecordScope* const scope = &all_time;
  // The same total is offered both ways, so a station's first valid year is at once its wettest
  // and its driest. Only the all-time scope takes it: a year belongs to no calendar month.
  for (const RecordId id : {RecordId::YearWettest, RecordId::YearDriest}) {
    offer(Scopes(&scope, 1), id, id == RecordId::YearWettest, *tenths,
          [&] { return record_of(*tenths, year.value, std::to_string(ym.year)); });
  }
}

// Each day's rain lengthens the dry or wet spell running or starts one; a day that does not
// count for the records, or one never summarised, ends it. The spell so far is offered each
// day, so that one still running at the last day stands as it is.
void add_spell_records(RecordScope& all_time, StationRecords& station, const MonthReport& report,
                       std::size_t n) {
  if (!gives(station.kind, Quantity::Rain)) return;
  RecordScope* const scope = &all_time;
  for (const ReportDay& day : report.days) {
    const DailyValue& v = day.value(n, Quantity::Rain);
    if (!counts_for_records(v)) {
      // Leaves nothing to lengthen, so the next day that counts starts a spell at one day, even
      // one of the same kind as before.
      station.spell.reset();
      continue;
    }
    const RecordId id = *v.tenths() >= WholeNumber(kWetDayTenths) ? RecordId::WetSpellLongest
                                                                  : RecordId::DrySpellLongest;
    const long long number = day_number(day.date);
    StationRecords::Spell* spell = station.spell ? &*station.spell : nullptr;
    // A spell goes on only with the same kind of day and the very next day number. A day or a
    // whole month never summarised leaves a gap in the numbers and so ends it, with no reset
    // needed.
    if (spell != nullptr && spell->id == id && spell->last + 1 == number) {
      ++spell->days;
      spell->last = number;
    } else {
      station.spell = StationRecords::Spell{id, iso_date(day.date), 1, number};
      // Taken again because the pointer was null if no spell was running.
      spell = &*station.spell;
    }
    // Days are put in tenths like the other records' values, 12 days as 120, so that offer
    // compares them alike; the text keeps the plain count.
    const WholeNumber tenths(10LL * spell->days);
    // A growing spell replaces its own record day by day. One that reaches the length of an
    // earlier record is first counted as its tie, named by its first day; if it goes on a day more
    // it beats that record, and the tie goes with the record replaced.
    offer(Scopes(&scope, 1), id, true, tenths, [&] {
      StationRecord record = record_of(tenths, std::to_string(spell->days), spell->first);
      record.last_date = iso_date(day.date);
      return record;
    });
  }
}

}  // namespace

// Call once per month, in calendar order: ties, spells and the year's rain all rest on it. A month
// added twice would count its own records as ties.
void Records::add(const ComputedMonth& month) {
  // A month without a report changes nothing, not even the period of record.
  if (!month.report) return;
  const MonthReport& report = *month.report;
  const auto m = static_cast<std::size_t>(month.month.month);
  const bool whole = stands_for_its_calendar_month(month);
  for (const StationFigures& figures : month.figures) {
    StationRecords& records = station(report.stations, figures.station);
    // Index 0 is all time and 1 to 12 are the calendar months, so the month's number is its index
    // with nothing taken off.
    const std::array<RecordScope*, 2> scopes = {records.scopes.data(), &records.scopes[m]};
    // Widened before any value is judged: the period tells which years were computed, even where
    // none of the month's values counted.
    for (RecordScope* scope : scopes) widen_period(*scope, month.month.year);
    add_daily_records(scopes, records.kind, report, figures.station);
    add_temperature_records(scopes, records.kind, report, figures.station);
    // A month that lacks days sets no month's record; its days' values stand as they are.
    if (whole) add_monthly_records(scopes, month.month, figures.figures);
    // Called for a month that lacks days too, since December has to close its year whatever its
    // own state; whole decides inside whether the month's rain is kept.
    add_year_records(records.scopes[0], records, month, figures.figures, whole);
    add_spell_records(records.scopes[0], records, report, figures.station);
  }
}

namespace {

// The dates of a record's ties, one space between them.
std::string also_text(const StationRecord& record) {
  std::string text;
  // month_record_of splits on this one space, so the dates themselves must hold none.
  for (const std::string& date : record.also) text += (text.empty() ? "" : " ") + date;
  return text;
}

}  // namespace

// Gives the header, then a row for each record held, by station, scope and RecordId; an empty
// record gives no row. The function passed in decides where the lines go, so nothing is written
// here.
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
        const std::unique_ptr<StationRecord>& record = scope.records[r];
        if (!record) continue;
        const std::string ties = std::to_string(record->ties);
        const std::string also = also_text(*record);
        // The cells must stand in the order of kRecordColumns: the array's size ties their number
        // to it, not their order. They are views of the strings above and of the record, which
        // must outlive the csv_row call.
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
                                                                           last,
                                                                           record->last_date,
                                                                           ties,
                                                                           also};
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
  // "2024-07-18T23:30+02:00" gives "2024-07-18". If the record counts for 2024-07-19, the cell
  // shows the 18th with its time and the title names the 19th.
  const std::string_view date = instant.substr(0, instant.find('T'));
  html.raw("<time datetime=\"").text(instant).raw("\"");
  if (date != record.date) html.raw(" title=\"").text("for the day of " + record.date).raw("\"");
  html.raw(">").text(date).text(" ").text(record.time).raw("</time>");
}

// "also 2021-07-14, 2022-07-01 and 4 more" of a record equalled later.
void write_ties(HtmlWriter& html, const StationRecord& record) {
  if (record.ties == 0) return;
  html.raw("<small class=\"also\">").text("also ");
  for (std::size_t t = 0; t < record.also.size(); ++t) {
    if (t > 0) html.text(", ");
    html.raw("<span class=\"date\">").text(record.also[t]).raw("</span>");
  }
  // With 6 ties of which 2 are named this is 4, and the cell ends "and 4 more"; at 0 the ending is
  // left out.
  const auto unnamed = record.ties - static_cast<int>(record.also.size());
  if (unnamed > 0) html.text(" and ").number(unnamed).text(" more");
  html.raw("</small>");
}

void write_record_cell(HtmlWriter& html, const RecordScope& scope, RecordId id) {
  const std::unique_ptr<StationRecord>& record = scope.records[static_cast<std::size_t>(id)];
  if (!record) {
    html.raw("<td class=\"number not-there\">—</td>");
    return;
  }
  html.raw("<td class=\"number\">").text(record->value).raw("<br><small class=\"date\">");
  // A datetime marks a daily extreme with its instant. Without one the date may be a day, a month
  // or a year, and a spell adds its last day after "to".
  if (!record->datetime.empty()) {
    write_instant(html, *record);
  } else {
    html.text(record->date);
    if (!record->time.empty()) html.text(" ").text(record->time);
    if (!record->last_date.empty()) html.text(" to ").text(record->last_date);
  }
  html.raw("</small>");
  write_ties(html, *record);
  html.raw("</td>");
}

// A table of the station's records, one row per record that has a value in one of `scopes`
// (all time 0, a calendar month 1 to 12), one column per scope; the first column stays in view
// when the table scrolls sideways.
void write_records_table(HtmlWriter& html, const StationRecords& station, std::string_view title,
                         std::string_view table_id, std::span<const std::size_t> scopes) {
  // The heading's id is what the table's aria-labelledby points at, so table_id must be unique in
  // the page.
  html.raw("<h3 id=\"").text(table_id).raw("\">").text(title).raw("</h3>\n");
  html.raw("<div class=\"scroll\"><table class=\"records\" aria-labelledby=\"").text(table_id);
  html.raw("\">\n<thead><tr><th scope=\"col\">Record</th><th scope=\"col\">Unit</th>");
  for (const std::size_t s : scopes) {
    html.raw("<th scope=\"col\" class=\"number\">");
    html.text(s == 0 ? std::string_view("All time") : month_name(static_cast<int>(s)));
    html.raw("</th>");
  }
  html.raw("</tr></thead>\n<tbody>\n");
  for (const RecordId id : kPageOrder) {
    const auto r = static_cast<std::size_t>(id);
    // Drops rows that would be dashes throughout. This is also what keeps the years' and spells'
    // rows out of the monthly tables, as those records are offered to all time alone.
    const bool any = std::ranges::any_of(
        scopes, [&](std::size_t s) { return station.scopes[s].records[r] != nullptr; });
    if (!any) continue;
    html.raw("<tr data-record=\"").text(kRecordNames[r]).raw("\"><th scope=\"row\">");
    html.text(kRecordLabels[r]).raw("</th><td>").text(unit_of_record(id)).raw("</td>");
    for (const std::size_t s : scopes) write_record_cell(html, station.scopes[s], id);
    html.raw("</tr>\n");
  }
  html.raw("</tbody>\n</table></div>\n");
}

// The calendar months a table of the page shows: a quarter each, so that a table fits a phone
// once scrolled, a screen and a printed page whole.
constexpr std::size_t kMonthsPerTable = 3;

void write_station_records(HtmlWriter& html, const StationRecords& station, std::size_t n) {
  // Counted from 1; write_heading builds its links from the same n + 1, so the two must change
  // together.
  const std::string anchor = "station-" + std::to_string(n + 1);
  html.raw("<section class=\"station\" id=\"").text(anchor);
  html.raw("\">\n<h2>").text(station.name).raw(" <small>").text(station.id).text(", ");
  html.text(kind_text(station.kind)).raw("</small></h2>\n");
  const RecordScope& all = station.scopes[0];
  html.raw("<p>").text("Period of record: ").number(all.first_year).text("–");
  html.number(all.last_year).raw("</p>\n");
  const std::array<std::size_t, 1> all_time = {0};
  write_records_table(html, station, "All time", anchor + "-all", all_time);
  // Starts at 1, 4, 7 and 10, giving "January to March" and so on. kMonthsPerTable must divide 12,
  // or the last table would reach past the scopes of the calendar months.
  for (std::size_t first = 1; first <= 12; first += kMonthsPerTable) {
    std::array<std::size_t, kMonthsPerTable> months{};
    for (std::size_t m = 0; m < kMonthsPerTable; ++m) months[m] = first + m;
    const std::string title = std::string(month_name(static_cast<int>(first))) + " to " +
                              std::string(month_name(static_cast<int>(months.back())));
    write_records_table(html, station, title, anchor + "-" + scope_text(first), months);
  }
  html.raw("</section>\n");
}

// "The records of ISS Nord" for one station; for several, "The stations’ records" and their
// names, each a link to its records.
void write_heading(HtmlWriter& html, const Records& records, const SiteHeading& heading) {
  const std::vector<StationRecords>& stations = records.stations();
  html.raw("<header>\n");
  write_site_heading(html, heading);
  html.raw("<h1>");
  if (stations.size() == 1) {
    html.text("The records of ").text(stations[0].name).raw("</h1>\n</header>\n");
    return;
  }
  html.text("The stations’ records").raw("</h1>\n");
  if (!stations.empty()) html.raw("<p>");
  for (std::size_t n = 0; n < stations.size(); ++n) {
    // Three names read "A, B and C", two read "A and B".
    if (n > 0) html.text(n + 1 == stations.size() ? " and " : ", ");
    html.raw("<a href=\"#station-").number(static_cast<double>(n + 1)).raw("\">");
    html.text(stations[n].name).raw("</a>");
  }
  if (!stations.empty()) html.raw("</p>\n");
  html.raw("</header>\n");
}

std::string page_title(const Records& records) {
  if (records.stations().size() == 1)
    return "Tavrolin: the records of " + records.stations()[0].name;
  return "Tavrolin: the stations’ records";
}

}  // namespace

std::string records_page(const Records& records, const SiteHeading& heading) {
  HtmlWriter html;
  write_page_start(html, titled_with_site(heading, page_title(records)),
                   {kNotThereStyle, kRecordsStyle});
  write_heading(html, records, heading);
  html.raw("<main>\n");
  for (std::size_t n = 0; n < records.stations().size(); ++n) {
    write_station_records(html, records.stations()[n], n);
  }
  html.raw("</main>\n<footer>\n<section class=\"notes\">\n<h3>How to read it</h3>\n<p>");
  // These notes put into words the rules kept by counts_for_records, Records::add, offer and
  // write_instant; a change to one of those needs its sentence changed here.
  html.text(
      "Recomputed from the exports on every run. A day's value counts only when it is "
      "there, not partial and not flagged as an error; a month only when it has every day and "
      "its figure is valid; a year only when its twelve months do and its total is valid. On a "
      "tie the earlier one stands and the later ones are named beside it, each by the day, month "
      "or year it counts for. The period of record "
      "is the years of the months computed. A daily extreme shows the legal date and time it "
      "was read, which may fall on another day than the one it counts for, days being fixed in "
      "UTC (a minimum read after 18 UTC counts for the next day, a maximum read before 06 UTC "
      "for the day before): its title then names that day.");
  html.raw("</p>\n<p>");
  html.text(
      "A daily mean is (Tn + Tx) / 2 and a daily range Tx − Tn, of a day whose Tn and Tx both "
      "count. A dry day has under 1 mm of rain, a wet day 1 mm or more, as the month's days of "
      "rain; a spell is a run of such days one after the other, from its first day to its "
      "last, and ends at a day that does not count or was never summarised. The years and the "
      "spells are records of all time only.");
  html.raw("</p>\n</section>\n</footer>\n</body>\n</html>\n");
  return html.take();
}

namespace {

std::optional<RecordId> record_of_name(std::string_view name) {
  // The reverse of record_name: the place in the table is the id. A name the table lacks gives
  // nullopt, and month_record_of then passes over its row.
  const auto* const found = std::ranges::find(kRecordNames, name);
  if (found == kRecordNames.end()) return std::nullopt;
  return static_cast<RecordId>(found - kRecordNames.begin());
}

// Where the book's columns stand, by their names in its header; nullopt when one is not there.
struct BookColumns {
  std::size_t station, scope, record, value, date, last_date, also;
};
std::optional<BookColumns> book_columns(const std::vector<std::string>& header) {
  const auto at = [&](std::string_view name) -> std::optional<std::size_t> {
    const auto found = std::ranges::find(header, name);
    if (found == header.end()) return std::nullopt;
    return static_cast<std::size_t>(found - header.begin());
  };
  std::array<std::size_t, 7> places{};
  // In the order of BookColumns' members, which the return below fills by position.
  const std::array<std::string_view, 7> names = {"station", "scope",     "record", "value",
                                                 "date",    "last_date", "also"};
  for (std::size_t c = 0; c < names.size(); ++c) {
    const std::optional<std::size_t> place = at(names[c]);
    if (!place) return std::nullopt;
    places[c] = *place;
  }
  return BookColumns{places[0], places[1], places[2], places[3], places[4], places[5], places[6]};
}

// The month's record of a row of the book, when the row names the month.
std::optional<MonthRecord> month_record_of(const std::vector<std::string>& fields,
                                           const BookColumns& at, std::string_view month) {
  const std::optional<RecordId> id = record_of_name(fields[at.record]);
  if (!id) return std::nullopt;
  const std::string& date = fields[at.date];
  const std::string& last = fields[at.last_date];
  std::optional<std::string> when;
  bool tied = false;
  // The record's own date is tried first, so a month that holds both the record and a tie of it is
  // reported with the record and not as tied.
  if (date.starts_with(month)) {
    when = last.empty() ? date : date + " to " + last;
  } else if (!last.empty() && date.substr(0, month.size()) <= month &&
             last.substr(0, month.size()) >= month) {
    when = date + " to " + last;
  } else {
    std::string_view also = fields[at.also];
    // Takes the dates one by one up to a space and stops at the first in the month. Only named
    // ties are in the column, and a spell's tie is known by its first day alone, so it is found
    // just for the month it began in.
    while (!when && !also.empty()) {
      const std::string_view tie = also.substr(0, also.find(' '));
      if (tie.starts_with(month)) when = std::string(tie);
      // The last date has no space after it, so the length to remove is held to what is left.
      also.remove_prefix(std::min(also.size(), tie.size() + 1));
    }
    tied = true;
  }
  if (!when) return std::nullopt;
  const std::string& scope = fields[at.scope];
  const bool all_time = scope == "all";
  const bool two_digits = scope.size() == 2 && is_digit(scope[0]) && is_digit(scope[1]);
  // Both characters are checked as digits before they are parsed, so other text in the column
  // becomes 0 and the row is dropped, not misread.
  const int m = two_digits ? parse_integer(scope) : 0;
  if (!all_time && (m < 1 || m > 12)) return std::nullopt;
  MonthRecord record;
  record.station = fields[at.station];
  record.record = kRecordLabels[static_cast<std::size_t>(*id)];
  record.scope = all_time ? "all time" : month_name(m);
  record.value = fields[at.value] + " " + std::string(unit_of_record(*id));
  record.date = std::move(*when);
  record.tied = tied;
  return record;
}

}  // namespace

// A book that is not there, does not open, is empty or lacks a needed column gives an empty list,
// the same as a month without records. The records come in the order of the book's rows.
std::vector<MonthRecord> records_of_month(const std::string& path, YearMonth month,
                                          SystemCalls& calls) {
  // Looked for before it is opened: a run without a book makes no open more than before it.
  struct stat status {};
  if (retry_interrupted([&] { return calls.stat(path.c_str(), &status); }) != 0) return {};
  std::vector<MonthRecord> records;
  try {
    ExportFile book(path, calls);
    if (!book.is_open()) return {};
    const std::optional<std::string_view> header = book.read_line();
    if (!header) return {};
    const std::optional<BookColumns> at = book_columns(csv_fields(*header));
    if (!at) return {};
    // One more than the furthest column needed, so that a row cut short is passed over before
    // month_record_of indexes its fields.
    const std::size_t width = std::max({at->station, at->scope, at->record, at->value, at->date,
                                        at->last_date, at->also}) +
                              1;
    const std::string text = month_text(month.year, month.month);
    while (const std::optional<std::string_view> line = book.read_line()) {
      const std::vector<std::string> fields = csv_fields(*line);
      if (fields.size() < width) continue;
      if (std::optional<MonthRecord> record = month_record_of(fields, *at, text)) {
        records.push_back(std::move(*record));
      }
    }
  } catch (const RunError&) {
    // A failure while reading drops the rows already gathered too, so the caller gets the month's
    // full list or none of it.
    return {};
  }
  return records;
}

}  // namespace tavrolin
