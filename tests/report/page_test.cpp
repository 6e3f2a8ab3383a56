// The report page of months that are not whole and not full: how far the month got, a reading
// missing on some days (no value, a gap in the charts) and a quantity missing on every day.
#include "report/page.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/record_stamp.hpp"
#include "checks/reading_checks.hpp"
#include "export/record.hpp"
#include "report/html_writer.hpp"
#include "report/month_figures.hpp"
#include "report/month_report.hpp"
#include "report/quality.hpp"
#include "report/tables.hpp"
#include "report_fixture.hpp"
#include "support/export_text.hpp"

namespace tavrolin {
namespace {

using report_test::DayText;

// ended_early, the name of the file at which the records end, is set only for an incomplete
// report; run_state puts it in the sentence. complete on its own does not mean a whole month: with
// two days it still reads as in progress.
MonthReport february(const std::vector<DayText>& days, bool complete) {
  MonthReport report = report_test::february_of(days);
  report.complete = complete;
  if (!complete) report.ended_early = "Quarn_2024-02.txt";
  return report;
}

std::string page_of(const MonthReport& report) {
  return report_page(report, month_figures(report.stations, report.days));
}

TEST(ReportPage, TellsHowFarTheMonthGot) {
  const DayText day{"1.0", "5.0", "0.2", "60", "12", "1010.0", "1015.0"};
  struct Case {
    std::string name;
    std::vector<DayText> days;
    bool complete;
    std::string_view css_class;
    std::string sentence;
  };
  // The text depends on both complete and the number of days held. An incomplete month names the
  // day after the last one held: with one day it ends before day 2. A single day reads as day 1,
  // and a range needs two or more.
  for (const Case& c : {
           Case{"no day yet", {}, true, "in-progress", "month in progress, no day complete yet"},
           Case{"one day", {day}, true, "in-progress", "month in progress, day 1"},
           Case{"two days", {day, day}, true, "in-progress", "month in progress, days 1–2"},
           Case{"ended before day 1",
                {},
                false,
                "incomplete",
                "Incomplete: the records end before day 1 is complete (Quarn_2024-02.txt); the "
                "summary and this report hold no day; exit status 3"},
           Case{"ended before day 2",
                {day},
                false,
                "incomplete",
                "Incomplete: the records end before day 2 is complete (Quarn_2024-02.txt); the "
                "summary and this report hold day 1; exit status 3"},
       }) {
    SCOPED_TRACE(c.name);
    const RunState state = run_state(february(c.days, c.complete));
    EXPECT_EQ(state.css_class, c.css_class);
    EXPECT_EQ(state.sentence, c.sentence);
  }
  // 29 days fill February 2024, a leap year, so the same complete flag that gave a month in
  // progress above now gives a complete month.
  MonthReport whole = february(std::vector<DayText>(29, day), true);
  EXPECT_EQ(run_state(whole).sentence, "Complete month, days 1–29");
  // The sentence is text on the page, escaped as any.
  MonthReport odd = february({}, false);
  odd.ended_early = "<b>&.txt";
  EXPECT_NE(page_of(odd).find("complete (&lt;b&gt;&amp;.txt);"), std::string::npos);
}

// Day 2 has no reading at all; the gust is missing on every day.
TEST(ReportPage, MissingReadingsAreShownAsSuch) {
  const DayText with{"1.0", "5.0", "0.2", "60", "-", "1010.0", "1015.0"};
  const DayText without{};
  const std::string page = page_of(february({with, without, with}, true));
  EXPECT_NE(page.find("<td class=\"number missing\" data-hours=\"24\" title=\"no value; 24 of 24 "
                      "hours covered\">—</td>"),
            std::string::npos);
  EXPECT_NE(page.find("no day to compute it from"), std::string::npos);
}

// The cells of the row of `date` in the day-by-day table of station `n` (from 1): each cell's
// markup inside it, the row's heading first.
std::vector<std::string> day_row(const std::string& page, int n, std::string_view date) {
  const std::size_t table =
      page.find("<table class=\"days\" data-station=\"" + std::to_string(n) + "\">");
  const std::size_t row = page.find("<tr data-date=\"" + std::string(date) + "\">", table);
  if (table == std::string::npos || row == std::string::npos) return {};
  const std::string tr = page.substr(row, page.find("</tr>", row) - row);
  std::vector<std::string> cells;
  const std::regex cell("<t[hd][^>]*>(.*?)</t[hd]>");
  for (auto it = std::sregex_iterator(tr.begin(), tr.end(), cell); it != std::sregex_iterator();
       ++it) {
    cells.push_back((*it)[1]);
  }
  return cells;
}

// Each day a row of its values and their times, with the day's mean and degree days from its Tn
// and Tx (halves away from zero); a partial value marked and showing its hours; a quantity with
// no value on any day left out, and nothing from a day missing Tn or Tx.
TEST(ReportPage, TheDayByDayTableHoldsEachDaysValuesAndHours) {
  const std::vector<DayText> days = {
      {"-1.0 05:00", "6.0 14:00", "0.2", "60", "-", "1010.0 03:00", "1015.0 16:00"},
      {"-1.0 05:00", "20.0 p", "0.0", "61", "-", "1011.0 04:00", "1016.5 17:00"},
      {"17.0 06:00", "20.1 13:00", "1.4", "55", "-", "-", "-"},
      {"2.0 04:00", "-", "0.0", "70", "-", "1012.0 01:00", "1013.0 23:00"},
  };
  const std::string page = page_of(february(days, true));
  const std::string whole = " data-hours=\"24\" title=\"24 of 24 hours covered\">";
  struct Case {
    std::string_view date;
    int station;
    std::vector<std::string> cells;
  };
  for (const Case& c : {
           Case{"2024-02-01",
                1,
                {"Thu 1", "-1.0", "05:00", "6.0", "14:00", "2.5", "15.5", "0.0", "60.0", "60.0",
                 "0.2"}},
           Case{"2024-02-02",
                1,
                {"Fri 2", "-1.0", "05:00", "20.0 <small class=\"hours\">19&#8239;h</small>",
                 "12:00", "9.5", "8.5", "0.0", "61.0", "61.0", "0.0"}},
           Case{"2024-02-03",
                1,
                {"Sat 3", "17.0", "06:00", "20.1", "13:00", "18.6", "0.0", "0.6", "55.0", "55.0",
                 "1.4"}},
           Case{"2024-02-04",
                1,
                {"Sun 4", "2.0", "04:00", "—", "", "—", "—", "—", "70.0", "70.0", "0.0"}},
           Case{"2024-02-02", 3, {"Fri 2", "1011.0", "04:00", "1016.5", "17:00"}},
           Case{"2024-02-03", 3, {"Sat 3", "—", "", "—", ""}},
       }) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(day_row(page, c.station, c.date), c.cells);
  }
  const std::size_t iss = page.find("<table class=\"days\" data-station=\"1\">");
  const std::string head = page.substr(iss, page.find("</thead>", iss) - iss);
  EXPECT_EQ(head.find("gust_max"), std::string::npos) << head;
  EXPECT_NE(head.find("data-quantity=\"temp_min\">Tn <small>°C<br>18–18</small>"),
            std::string::npos)
      << head;
  EXPECT_NE(page.find("<td class=\"number partial\" data-hours=\"19\" title=\"partial: 19 of 24 "
                      "hours covered\">20.0"),
            std::string::npos);
  // The day's mean and degree days from a partial Tx are partial too.
  EXPECT_NE(page.find("<td class=\"number partial\" title=\"from a partial value\">9.5</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=\"number\"" + whole + "6.0</td>"), std::string::npos);
}

// For a screen reader: each table says what it holds, each header cell what it heads.
TEST(ReportPage, EveryTableHasACaptionAndEveryHeaderCellAScope) {
  const DayText day{"1.0", "5.0", "0.2", "60", "12", "1010.0", "1015.0"};
  const std::string page = page_of(february({day, day}, true));
  const auto count = [&](const std::regex& pattern) {
    return std::distance(std::sregex_iterator(page.begin(), page.end(), pattern),
                         std::sregex_iterator());
  };
  const auto tables = count(std::regex("<table[ >]"));
  EXPECT_EQ(tables, 1 + 2 * 2);  // the stations, and two per ISS or BAR station
  // Allows only a newline between the table's opening tag and its caption, so equal counts mean
  // that no table goes without one.
  EXPECT_EQ(count(std::regex("<table[^>]*>\n<caption>")), tables);
  // The space or bracket required after th keeps thead out of the count.
  EXPECT_EQ(count(std::regex("<th[ >]")), count(std::regex("<th scope=\"(col|row)\"")));
}

// The history's averages of a station stand under its own figures, one row per figure with the
// month's value, the average, the years it is over and the departure; a station without any, and
// a month without any, show no table of them.
TEST(ReportPage, AStationsAveragesStandUnderItsFigures) {
  const DayText day{"1.0", "5.0", "0.2", "60", "12", "1010.0", "1015.0"};
  MonthReport report = february({day, day}, true);
  const std::string without = page_of(report);
  report.averages = {{{FigureId::TempMean, {WholeNumber(20), 3, 2021, 2023}},
                      {FigureId::RainTotal, {WholeNumber(8), 3, 2021, 2023}}},
                     {},
                     {}};
  const std::string page = page_of(report);
  EXPECT_EQ(without.find("class=\"averages\""), std::string::npos);
  const std::size_t iss = page.find("<section class=\"station\" id=\"station-1\">");
  const std::size_t bar = page.find("<section class=\"station\" id=\"station-3\">");
  const std::size_t table = page.find("<table class=\"averages\">");
  ASSERT_NE(bar, std::string::npos);
  EXPECT_LT(page.find("<table class=\"figures\" data-station=\"1\">", iss), table);
  EXPECT_LT(table, page.find("<table class=\"days\" data-station=\"1\">", iss));
  EXPECT_EQ(page.find("<table class=\"averages\">", table + 1), std::string::npos);
  const std::string averages = page.substr(table, page.find("</table>", table) - table);
  const std::string over = "<td>station average, 3 years (2021\u20132023)</td>";
  EXPECT_NE(averages.find("<tr data-figure=\"temp_mean\"><th scope=\"row\">Mean of (Tn + Tx) / "
                          "2</th><td class=\"number\">3.0</td><td class=\"number\">2.0</td>" +
                          over + "<td class=\"number\">+1.0 \u00b0C</td></tr>"),
            std::string::npos)
      << averages;
  EXPECT_NE(averages.find("<td class=\"number\">0.4</td><td class=\"number\">0.8</td>" + over +
                          "<td class=\"number\">50 % of the average</td></tr>"),
            std::string::npos)
      << averages;
  EXPECT_EQ(averages.find("normal"), std::string::npos);
  EXPECT_EQ(averages.find("data-month"), std::string::npos);
}

// The records the month set or tied stand in a list of their own before the stations, and only
// when the run found any.
TEST(ReportPage, TheRecordsSetOrTiedThisMonthAreListed) {
  const DayText day{"1.0", "5.0", "0.2", "60", "12", "1010.0", "1015.0"};
  MonthReport report = february({day, day}, true);
  EXPECT_EQ(page_of(report).find("records-set"), std::string::npos);
  report.records = {{"ISS <Nord>", "Highest maximum", "all time", "25.0 °C", "2024-02-01", false},
                    {"ISS <Nord>", "Lowest humidity", "February", "12.0 %", "2024-02-02", true}};
  const std::string page = page_of(report);
  const std::size_t list = page.find("<section class=\"records-set\">");
  ASSERT_NE(list, std::string::npos);
  EXPECT_LT(list, page.find("<section class=\"station\""));
  EXPECT_NE(page.find("<li>ISS &lt;Nord&gt;: Highest maximum, all time: 25.0 °C, <span "
                      "class=\"date\">2024-02-01</span></li>\n<li>ISS &lt;Nord&gt;: Lowest "
                      "humidity, February: 12.0 %, <span class=\"date\">2024-02-02</span> "
                      "(tied)</li>",
                      list),
            std::string::npos);
}

// A departure is taken only from a month's value that is valid: one that is not shows its value
// and "not valid" in a row marked so; without a value the average stands alone.
TEST(ReportPage, ADepartureIsTakenOnlyFromAValidValue) {
  const StationAverage average{WholeNumber(20), 3, 2021, 2023};
  const StationAverage no_rain{WholeNumber(0), 2, 2022, 2023};
  struct Case {
    AverageRow row;
    bool marked;        // the row's class says it is not valid
    std::string shown;  // the row after its figure's label
  };
  for (const Case& c : {
           Case{{0, FigureId::TempMean, "3.5", true, average},
                false,
                "<td class=\"number\">3.5</td><td class=\"number\">2.0</td><td>station average, "
                "3 years (2021\u20132023)</td><td class=\"number\">+1.5 \u00b0C</td>"},
           Case{{0, FigureId::TempMean, "3.5", false, average},
                true,
                "<td class=\"number\">3.5</td><td class=\"number\">2.0</td><td>station average, "
                "3 years (2021\u20132023)</td><td class=\"number\">not valid</td>"},
           Case{{0, FigureId::RainTotal, "0.4", false, no_rain},
                true,
                "<td class=\"number\">0.4</td><td class=\"number\">0.0</td><td>station average, "
                "2 years (2022\u20132023)</td><td class=\"number\">not valid</td>"},
           Case{{0, FigureId::RainDays1mm, "", false, average},
                false,
                "<td class=\"number\"></td><td class=\"number\">2.0</td><td>station average, "
                "3 years (2021\u20132023)</td><td class=\"number\"></td>"},
       }) {
    SCOPED_TRACE(c.shown);
    HtmlWriter html;
    write_averages_table(html, std::span(&c.row, 1), AverageRows::OfTheMonth, "note");
    const std::string table = html.take();
    const std::string label(figure_label(c.row.id).label);
    const std::string start = "<tr data-figure=\"" + std::string(figure_name(c.row.id)) + "\"" +
                              (c.marked ? " class=\"invalid\"" : "") + "><th scope=\"row\">";
    EXPECT_NE(table.find(start + label + "</th>" + c.shown + "</tr>"), std::string::npos) << table;
  }
}

// station is a position in the list that month_figures returns, not a station index. The result
// refers into figures, so the caller must keep that vector alive; a temporary would leave it
// dangling. An absent figure throws, which fails the test, instead of passing for an unflagged
// one.
const Figure& figure_of(const std::vector<StationFigures>& figures, std::size_t station,
                        FigureId id) {
  for (const Figure& f : figures.at(station).figures) {
    if (f.id == id) return f;
  }
  throw std::out_of_range("no such figure");
}

TEST(ReportPage, AFiguresCheckNamesTheDaysTheTestsAndTheQuantitiesWhenMixed) {
  // Builds a figure with just an id, a date and checks. As in the results of month_figures, the
  // date is filled for an extreme, which one day sets, and empty for a mean, total or count.
  const auto checked = [](FigureId id, std::string date, std::vector<FigureCheck> checks) {
    Figure f;
    f.id = id;
    f.date = std::move(date);
    f.checks = std::move(checks);
    return f;
  };
  const FigureCheck gust{"2024-02-18", "14:10", Quantity::GustMax, Flag::Error, QcTest::Range};
  const FigureCheck rain{"2024-02-01", "", Quantity::Rain, Flag::Error, QcTest::RainRise};
  const FigureCheck tx{"2024-02-22", "15:00", Quantity::TempMax, Flag::Error, QcTest::Spike};
  const FigureCheck tn{"2024-02-03", "05:00", Quantity::TempMin, Flag::Suspect,
                       QcTest::Persistence};
  struct Case {
    Figure figure;
    std::string text;
  };
  // The quantity, (Tx) or (Tn), is added only when the checks differ in it: two Tx go without.
  // Rain has no time, so its day stands alone. A suspect value reads as failed just like an error,
  // and a figure without checks gives an empty text.
  for (const Case& c : {
           Case{checked(FigureId::GustMaxHighest, "2024-02-18", {gust}),
                "check: the highest gust, 18th 14:10, failed the range test"},
           Case{checked(FigureId::RainWettest, "2024-02-01", {rain}),
                "check: the wettest day, 1st, failed the rain rise test"},
           Case{checked(FigureId::RainTotal, "", {rain}),
                "check: the rain total, from a flagged value: 1st failed the rain rise test"},
           Case{checked(FigureId::TempMaxMean, "", {tx, tx}),
                "check: the mean of the daily maxima, from 2 flagged values: 22nd 15:00 failed "
                "the spike test; 22nd 15:00 failed the spike test"},
           Case{checked(FigureId::DaysTxGe25, "", {tx, tn}),
                "check: the days with Tx ≥ 25.0 °C, from 2 flagged values: 22nd 15:00 (Tx) "
                "failed the spike test; 3rd 05:00 (Tn) failed the persistence test"},
           Case{checked(FigureId::TempMean, "", {}), ""},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(check_text(c.figure), c.text);
  }
}

// Day 2's Tx failed the range test and day 3's gust is suspect: the charts ring their marks and
// say why, the figures they set or count are marked and listed with what to check, and the hours
// table marks their cells. Nothing else is marked.
TEST(ReportPage, FlaggedDaysAreMarkedOnTheChartsAndInTheTables) {
  const DayText day{"1.0", "5.0 14:00", "0.2", "60", "12 10:00", "1010.0", "1015.0"};
  const DayText hot{"1.0", "48.0 15:00", "0.2", "60", "12 10:00", "1010.0", "1015.0"};
  DayText gusty = day;
  gusty.gust = "20 11:00";
  MonthReport report = february({day, hot, gusty}, true);
  report_test::flag(report.days, 2, 0, Quantity::TempMax, Flag::Error, QcTest::Range);
  report_test::flag(report.days, 3, 0, Quantity::GustMax, Flag::Suspect, QcTest::Persistence);
  const std::vector<StationFigures> figures = month_figures(report.stations, report.days);
  const std::string page = report_page(report, figures);
  const auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1))
      ++n;
    return n;
  };
  const DailyValue& tx = report.days[1].value(0, Quantity::TempMax);
  // The error leaves the scale to the other days: its mark stands on the plot's top edge.
  EXPECT_EQ(count("<path class=\"point temp_max qc-error off-scale\" data-quantity=\"temp_max\" "
                  "data-day=\"2\""),
            1u);
  EXPECT_EQ(count("<title>Day 2: 48.0 °C, " + flag_reason(tx) + ", off the scale</title>"), 1u);
  EXPECT_EQ(flag_reason(tx), "error: failed the range test");
  EXPECT_EQ(count("class=\"point "), 12u);
  EXPECT_EQ(count(" qc-error off-scale\" data-quantity"), 1u);
  EXPECT_EQ(count("<span class=\"key qc-error\">"), 1u);
  EXPECT_EQ(count("<span class=\"key qc-suspect\">"), 0u);  // the gust is not charted

  // Every figure the Tx sets or counts, and only those, is marked and has its line.
  std::size_t marked = 0;
  for (const StationFigures& station : figures) {
    for (const Figure& f : station.figures) {
      SCOPED_TRACE(figure_name(f.id));
      const std::string row = "<tr data-figure=\"" + std::string(figure_name(f.id)) + "\"";
      const std::size_t at = page.find(row);
      ASSERT_NE(at, std::string::npos);
      const std::string tr = page.substr(at, page.find("</tr>", at) - at);
      const std::string line = "data-figure=\"" + std::string(figure_name(f.id)) + "\">" +
                               HtmlWriter().text(check_text(f)).take() + "</li>";
      if (f.qc() == Flag::None) {
        EXPECT_EQ(tr.find("data-qc"), std::string::npos);
        EXPECT_EQ(count(line), 0u);
        continue;
      }
      ++marked;
      EXPECT_NE(tr.find(std::string("data-qc=\"") + std::string(flag_name(f.qc())) + "\""),
                std::string::npos);
      EXPECT_NE(tr.find("class=\"number qc-" + std::string(flag_name(f.qc())) + " value\""),
                std::string::npos);
      EXPECT_EQ(count(line), 1u);
    }
  }
  // Tx's two means, its highest, its three counts and both degree days, and the gust's highest.
  EXPECT_EQ(marked, 9u);
  EXPECT_EQ(check_text(figure_of(figures, 0, FigureId::TempMaxHighest)),
            "check: the highest maximum, 2nd 15:00, failed the range test");
  EXPECT_EQ(figure_of(figures, 0, FigureId::GustMaxHighest).qc(), Flag::Suspect);
  EXPECT_EQ(figure_of(figures, 0, FigureId::TempMaxLowest).qc(), Flag::None);

  // The day-by-day table: the flagged cells, with why, and the day's mean and degree days that
  // the Tx gives.
  EXPECT_EQ(count("<td class=\"number qc-error\" data-hours=\"24\" title=\"24 of 24 hours "
                  "covered; error: failed the range test\">48.0</td>"),
            1u);
  EXPECT_EQ(count("<td class=\"number qc-suspect\" data-hours=\"24\" title=\"24 of 24 hours "
                  "covered; suspect: failed the persistence test\">20.0</td>"),
            1u);
  EXPECT_EQ(count("<td class=\"number qc-error\">"), 3u);
  EXPECT_EQ(count("<td class=\"number qc-suspect\">"), 0u);
}

// A month of `count` records, a minute apart from 1 February 00:00, whose temperature the range
// test fails at every `every`-th record from the first, the others passing (a degree apart, so
// that they are not stuck either).
ReadingChecks failing_readings(const StationTable& stations, int count, int every) {
  ReadingChecks checks(stations, std::vector<QcLimits>(stations.nbstations(), kDefaultLimits), {});
  Record record;
  StampReader stamps;
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> cells(32, "----");
    cells[0] = "01/02/2024 " + std::string(i / 60 < 10 ? "0" : "") + std::to_string(i / 60) + ":" +
               (i % 60 < 10 ? "0" : "") + std::to_string(i % 60);
    cells[1] = i % every == 0 ? "99.0" : (i / every) % 2 == 0 ? "5.0" : "6.0";
    const std::string line = test::join_cells(cells);
    record.assign(line);
    checks.check(record, stamps.read(record.DateHeure()), "Quarn_2024-02.txt",
                 8 + static_cast<std::uint64_t>(i));
  }
  checks.finish();
  return checks;
}

TEST(ReportPage, TheReadingsToCheckAreTheFirst200EpisodesEachWithItsAcceptBlock) {
  struct Case {
    std::optional<int> records;  // nullopt: no checks
    int every;
    std::vector<std::string> rows;  // the first episodes shown, their cells
    std::size_t shown;
    std::string end;
  };
  const std::string first = "1|ISS Nord|temperature|range|2024-02-01T00:00+01:00|2024-02-01T00:0";
  for (const Case& c : {
           Case{std::nullopt, 1, {}, 0, ""},
           Case{0, 1, {}, 0, "<p>No reading failed a check.</p>\n</section>\n"},
           // A run of failed readings is one episode, its limit and worst to one decimal.
           Case{3, 1, {first + "2+01:00|3|99.0|60.0|error"}, 1, "each reading is in"},
           // A reading that passed between two failures parts them.
           Case{4,
                2,
                {first + "0+01:00|1|99.0|60.0|error",
                 "2|ISS Nord|temperature|range|2024-02-01T00:02+01:00|2024-02-01T00:02+01:00|1|"
                 "99.0|60.0|error"},
                2,
                "each reading is in"},
           Case{400, 2, {}, 200, "<p class=\"more\">each reading is in"},
           Case{410, 2, {}, 200, "<p class=\"more\">and 5 more episodes; each reading is in"},
       }) {
    SCOPED_TRACE(c.records.value_or(-1));
    MonthReport report = february({}, true);
    report.stations.TabNomStations[0] = "ISS Nord";
    if (c.records) report.checks.emplace(failing_readings(report.stations, *c.records, c.every));
    HtmlWriter html;
    write_readings_to_check(html, report);
    const std::string section = html.take();
    if (!c.records) {
      EXPECT_EQ(section, "");
      continue;
    }
    EXPECT_TRUE(section.starts_with("<section class=\"readings-to-check\""));
    EXPECT_NE(section.find(c.end), std::string::npos) << section;
    std::vector<std::string> shown;
    const std::regex row("<tr data-episode=\"[0-9]+\" data-flag=\"error\">(.*?)</tr>");
    const std::regex cell("<td[^>]*>([^<]*)</td>");
    for (std::sregex_iterator it(section.begin(), section.end(), row), end; it != end; ++it) {
      const std::string cells = (*it)[1];
      std::string joined;
      for (std::sregex_iterator td(cells.begin(), cells.end(), cell), last; td != last; ++td) {
        joined += (joined.empty() ? "" : "|") + std::string((*td)[1]);
      }
      shown.push_back(joined);
    }
    ASSERT_EQ(shown.size(), c.shown);
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(shown[i], c.rows[i]);
    // Under each, the block that settles it, as the configuration file reads it.
    const std::regex block("<pre>\\[\\[accept\\]\\]\nstation = &quot;");
    EXPECT_EQ(static_cast<std::size_t>(
                  std::distance(std::sregex_iterator(section.begin(), section.end(), block), {})),
              c.shown);
  }
  EXPECT_EQ(kMostEpisodesShown, 200u);
}

// The colours of a scheme: each "--name: #rrggbb" of the block that opens at `from`.
std::map<std::string, std::string> colours_of(const std::string& style, std::size_t from) {
  std::map<std::string, std::string> colours;
  // The block ends at the first closing brace, so it may hold no nested one. A from of npos makes
  // substr throw, so a missing block fails the test.
  const std::size_t end = style.find('}', from);
  static const std::regex kColour("--([a-z-]+): (#[0-9a-f]{6});");
  const std::string block = style.substr(from, end - from);
  for (std::sregex_iterator it(block.begin(), block.end(), kColour), last; it != last; ++it) {
    colours[(*it)[1]] = (*it)[2];
  }
  return colours;
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const std::string& hex) {
  double sum = 0;
  const std::array<double, 3> weights = {0.2126, 0.7152, 0.0722};
  for (std::size_t c = 0; c < 3; ++c) {
    // Takes two hex digits past the #, at 1, 3 and 5, and scales them to 0..1 before the sRGB
    // curve is undone. White gives 0.2126 + 0.7152 + 0.0722 = 1, black 0.
    const double v = std::stoi(hex.substr(1 + 2 * c, 2), nullptr, 16) / 255.0;
    sum += weights[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double contrast(const std::string& a, const std::string& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter. White on black
  // gives 1.05 / 0.05 = 21, equal colours 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ReportPage, EveryColourReadsAgainstItsBackgroundInLightAndDark) {
  const std::string page = page_of(february({}, true));
  const std::size_t open = page.find("<style>");
  const std::string style = page.substr(open, page.find("</style>") - open);
  const std::size_t dark_at = style.find("@media screen and (prefers-color-scheme: dark)");
  ASSERT_NE(dark_at, std::string::npos);
  const auto light = colours_of(style, style.find(":root {"));
  // The first :root is the light scheme; the search from dark_at finds the one inside the media
  // query.
  const auto dark = colours_of(style, style.find(":root {", dark_at));
  ASSERT_FALSE(light.empty());
  std::vector<std::string> light_names, dark_names;
  for (const auto& [name, value] : light) light_names.push_back(name);
  for (const auto& [name, value] : dark) dark_names.push_back(name);
  // The maps are sorted by name, so the two schemes may declare their colours in different orders
  // but must have the same names.
  EXPECT_EQ(light_names, dark_names);
  // Every colour of the style is one of the schemes': none is left out of the checks below.
  static const std::regex kHex("#[0-9a-fA-F]{3,8}\\b");
  // kHex is wider than the pattern of colours_of: 3 to 8 digits in either case. A colour written
  // another way, or outside the two blocks, therefore makes this count exceed the sum.
  const auto hexes =
      std::distance(std::sregex_iterator(style.begin(), style.end(), kHex), std::sregex_iterator());
  EXPECT_EQ(hexes, static_cast<long>(light.size() + dark.size()));

  // What is drawn on what: text needs 4.5:1, the charts' marks and lines 3:1. The grid is
  // decoration, drawn faint on purpose.
  struct Pair {
    std::string ink, ground;
    double least;
  };
  const std::vector<Pair> pairs = {
      {"text", "page", 4.5},
      {"muted", "page", 4.5},
      {"text", "head", 4.5},
      {"link", "page", 4.5},
      {"invalid", "page", 4.5},
      {"text", "complete", 4.5},
      {"text", "in-progress", 4.5},
      {"text", "incomplete", 4.5},
      {"text", "partial-cell", 4.5},
      {"muted", "missing-cell", 4.5},
      {"axis", "page", 3},
      {"zero", "page", 3},
      {"max", "page", 3},
      {"min", "page", 3},
      {"rain", "page", 3},
      {"partial-mark", "page", 3},
      {"error-mark", "page", 3},
      {"suspect-mark", "page", 3},
      {"text", "error-cell", 4.5},
      {"text", "suspect-cell", 4.5},
  };
  // grid and rule start as checked because no pair has them; a new colour needs a pair above or a
  // place in this set.
  std::set<std::string> checked = {"grid", "rule"};
  for (const auto* scheme : {&light, &dark}) {
    for (const Pair& p : pairs) {
      SCOPED_TRACE((scheme == &light ? "light: " : "dark: ") + p.ink + " on " + p.ground);
      ASSERT_TRUE(scheme->contains(p.ink) && scheme->contains(p.ground));
      EXPECT_GE(contrast(scheme->at(p.ink), scheme->at(p.ground)), p.least);
      checked.insert({p.ink, p.ground});
    }
  }
  // Comparing with light alone is enough, since both schemes have been compared by name above.
  EXPECT_EQ(checked.size(), light.size()) << "a colour that no pair checks";
}

}  // namespace
}  // namespace tavrolin
