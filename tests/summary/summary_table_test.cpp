/*
 * Checks the text SummaryTable builds from its stations and stored days against lines written out
 * in full. The tests make a table from a station list, add days that hold one DayJSet per station
 * in the same order, and read output_lines(): six header lines, then a row for each day. Columns
 * are chosen over all days stored so far, and one that would show the marker in every row is left
 * out of header and rows alike. Several tests therefore add a full day, which holds the columns in
 * place.
 */
#include "summary/summary_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/run_error.hpp"
#include "test_tables.hpp"

namespace tavrolin {
namespace {

using summary_test::bar_day;
using summary_test::iss_day;
using summary_test::kMissing;
using summary_test::make_stations;
using summary_test::worked_example_stations;

// What remains of the six header lines when no station column is kept: the date column alone, ten
// characters and a semicolon.
const std::vector<std::string> kNoStationLines = {
    "          ;", "----------;", "   Date   ;", "          ;", "          ;", "----------;",
};

// Every reading present, so that no column is left out and the output shows whole rows.
DayJSet full_iss_day() {
  // Minimum and maximum temperature, minimum and maximum humidity and the gust each give a value
  // cell and a time cell; the rain, which has no time, makes the eleventh.
  return iss_day({1, "01:00"}, {2, "02:00"}, {3, "03:00"}, {4, "04:00"}, {5, "05:00"}, 6);
}
DayJSet full_bar_day() {
  return bar_day({1000, "07:00"}, {1001, "08:00"});
}
// A value is written with one decimal and filled to six characters; a five-character time gets one
// space in front.
const std::string kFullIssCells =
    " 1.0  ; 01:00; 2.0  ; 02:00; 3.0  ; 03:00; 4.0  ; 04:00; 5.0  ; 05:00; 6.0  ;";
const std::string kFullBarCells = "1000.0; 07:00;1001.0; 08:00;";

// The row of the day `day` of a one-ISS table, with a full day after it to keep every column.
std::string iss_row_in_output(const DayJSet& day) {
  SummaryTable table(make_stations({{"ISS Nord", "A1", StationKind::ISS}}));
  table.add_day("02/03/2024", std::vector<DayJSet>{day});
  table.add_day("03/03/2024", std::vector<DayJSet>{full_iss_day()});
  const std::vector<std::string> lines = table.output_lines();
  // The row comes right after the six header lines, and two days make 8 lines in all. With any
  // other count lines[6] might not exist, so the caller gets a text that matches no expected row.
  return lines.size() == 8 ? lines[6] : "no row";
}

// A time column is labelled downwards with the reading it belongs to: Heure, Temp, Min is the time
// of the lowest temperature. The date, 11 ISS columns and 4 BAR columns make 16 cells a line. The
// station name stands in the first cell of its group at full length, so the first line does not
// align with the others.
TEST(SummaryHeader, HoldsEveryColumnOfAnIssAndABarStation) {
  SummaryTable table(worked_example_stations());
  table.add_day("01/03/2024", std::vector<DayJSet>{full_iss_day(), full_bar_day()});
  const std::vector<std::string> expected = {
      "          ;ISS Nord;      ;      ;      ;      ;      ;      ;      ;      ;      ;      ;"
      "BAR Abri;      ;      ;      ;",
      "----------;------;------;------;------;------;------;------;------;------;------;"
      "------;------;------;------;------;",
      "   Date   ; Temp ; Heure; Temp ; Heure; Hum  ; Heure; Hum  ; Heure; Raf  ; Heure; "
      "Pluie;BarMer; Heure;BarMer; Heure;",
      "          ; Min  ; Temp ; Max  ; Temp ; Min  ; Hum  ; Max  ; Hum  ; Max  ; Raf  ; "
      "Jour ; Min  ;BarMer; Max  ;BarMer;",
      "          ;deg C.;  Min ;deg C.;  Max ;  %   ; Min  ;  %   ; Max  ; km/h ; Max  ;  "
      "mm  ; hPa  ; Min  ; hPa  ; Max  ;",
      "----------;------;------;------;------;------;------;------;------;------;------;"
      "------;------;------;------;------;",
      "01/03/2024;" + kFullIssCells + kFullBarCells,
  };
  EXPECT_EQ(table.output_lines(), expected);
}

TEST(SummaryHeader, FollowsTheStationOrderAndSkipsAgrAndInt) {
  SummaryTable table(make_stations({{"AGR Sol", "G1", StationKind::AGR},
                                    {"BAR Abri", "B2", StationKind::BAR},
                                    {"INT Salon", "I1", StationKind::INT},
                                    {" ISS  Sud ", "S3", StationKind::ISS}}));
  // AGR and INT stations have no columns but still take a place in the day. Leaving out their sets
  // would make the count wrong, which add_day refuses.
  table.add_day("01/03/2024",
                std::vector<DayJSet>{DayJSet{}, full_bar_day(), DayJSet{}, full_iss_day()});
  const std::vector<std::string> lines = table.output_lines();
  ASSERT_EQ(lines.size(), 7u);
  // The spaces around and inside " ISS  Sud " come out as they were given.
  EXPECT_EQ(
      lines[0],
      "          ;BAR Abri;      ;      ;      ; ISS  Sud ;      ;      ;      ;      ;      ;"
      "      ;      ;      ;      ;      ;");
  EXPECT_EQ(
      lines[2],
      "   Date   ;BarMer; Heure;BarMer; Heure; Temp ; Heure; Temp ; Heure; Hum  ; Heure; Hum  ; "
      "Heure; Raf  ; Heure; Pluie;");
  EXPECT_EQ(lines[6], "01/03/2024;" + kFullBarCells + kFullIssCells);
}

TEST(SummaryHeader, WithoutIssOrBarStationsHoldsOnlyTheFirstColumn) {
  SummaryTable table(
      make_stations({{"AGR Sol", "G1", StationKind::AGR}, {"INT Salon", "I1", StationKind::INT}}));
  // One default set for each of the two stations; as neither has a column, the row is the date
  // alone.
  const std::vector<DayJSet> day(2);
  table.add_day("01/03/2024", day);
  std::vector<std::string> expected = kNoStationLines;
  expected.push_back("01/03/2024;");
  EXPECT_EQ(table.output_lines(), expected);
}

TEST(SummaryDayRow, ShowsAMissingExtremeAsTheMarkerAndLeavesOutAColumnMissingEveryDay) {
  SummaryTable table(worked_example_stations());
  const std::vector<DayJSet> without_gust = {
      iss_day({-2.4, "06:45"}, {11.8, "14:20"}, {52, "14:35"}, {97, "05:10"}, kMissing, 0.8),
      bar_day({1008.6, "03:50"}, {1014.1, "23:40"})};
  table.add_day("14/03/2024", without_gust);
  const std::vector<std::string> lines = table.output_lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2],
            "   Date   ; Temp ; Heure; Temp ; Heure; Hum  ; Heure; Hum  ; Heure; Pluie;"
            "BarMer; Heure;BarMer; Heure;");
  EXPECT_EQ(lines[6],
            "14/03/2024; -2.4 ; 06:45; 11.8 ; 14:20; 52.0 ; 14:35; 97.0 ; 05:10; 0.8  ;1008.6; "
            "03:50;1014.1; 23:40;");

  // A gust on another day keeps its columns, and the first day shows the marker there.
  table.add_day("15/03/2024", std::vector<DayJSet>{full_iss_day(), full_bar_day()});
  // The columns are worked out anew for each output: the row that had no gust cells before now has
  // two. Days can thus be added after the table has been read.
  EXPECT_EQ(
      table.output_lines().at(6),
      "14/03/2024; -2.4 ; 06:45; 11.8 ; 14:20; 52.0 ; 14:35; 97.0 ; 05:10; ---- ; ---- ; 0.8  "
      ";1008.6; 03:50;1014.1; 23:40;");
}

TEST(SummaryDayRow, ReplacesOnlyCellsThatAreExactlyTheSentinelText) {
  struct Case {
    double value;
    std::string time;
    std::string cells;  // value cell and time cell
  };
  // The comparison is made on the formatted text and takes in the whole of it. 9999.04 becomes
  // 9999.0 and turns into the marker, while 9999.06 becomes 9999.1 and stays; 19999.0 and -9999.0
  // merely contain the sentinel and stay too. A time is judged apart from its value, and an empty
  // one gives six spaces.
  const std::vector<Case> cases = {
      {9999.0, "9999.0", " ---- ; ---- ;"},  {19999.0, "12:00", "19999.0; 12:00;"},
      {-9999.0, "12:00", "-9999.0; 12:00;"}, {99999.0, "12:00", "99999.0; 12:00;"},
      {9999.04, "12:00", " ---- ; 12:00;"},  // formats as 9999.0
      {9999.06, "12:00", "9999.1; 12:00;"},  {5.0, "9999.0", " 5.0  ; ---- ;"},
      {5.0, "19999.0", " 5.0  ;19999.0;"},   {5.0, "", " 5.0  ;      ;"},
  };
  for (const Case& c : cases) {
    // Only the first reading varies. The rain of 9999.0 shows as the marker in each case, and its
    // column stays because the full day added by iss_row_in_output has rain.
    const DayJSet day =
        iss_day({c.value, c.time}, {1, "01:00"}, {2, "02:00"}, {3, "03:00"}, {4, "04:00"}, 9999.0);
    EXPECT_EQ(iss_row_in_output(day), "02/03/2024;" + c.cells +
                                          " 1.0  ; 01:00; 2.0  ; 02:00; 3.0  ; 03:00; 4.0  ; "
                                          "04:00; ---- ;")
        << "value " << c.value << " time [" << c.time << "]";
  }
}

TEST(SummaryDayRow, RefusesADaySetThatDoesNotMatchTheStations) {
  // Two stations but one set. The refused day must leave nothing behind, so the output afterwards
  // still has no row.
  SummaryTable table(worked_example_stations());
  const std::vector<DayJSet> day(1);
  EXPECT_THROW(table.add_day("01/03/2024", day), std::invalid_argument);
  EXPECT_EQ(table.output_lines(), kNoStationLines);
}

TEST(SummaryDayRow, RefusesAThirtySecondDay) {
  SummaryTable table(make_stations({{"ISS Nord", "A1", StationKind::ISS}}));
  const std::vector<DayJSet> day(1);
  // The same date goes in 31 times: the limit is on the days added, not on different dates.
  for (int d = 1; d <= 31; ++d) table.add_day("01/03/2024", day);
  EXPECT_THROW(table.add_day("01/04/2024", day), RunError);
  // The refused day adds no line: 6 + 31 = 37.
  EXPECT_EQ(table.output_lines().size(), kNoStationLines.size() + 31);
}

// Without a day there is no reading to keep a column, so the ISS and BAR stations leave no more
// trace than the AGR one.
TEST(SummaryOutput, WithoutStoredDaysHoldsExactlyTheSixLines) {
  const SummaryTable table(make_stations({{"ISS Nord", "A1", StationKind::ISS},
                                          {"AGR Sol", "G1", StationKind::AGR},
                                          {"BAR Abri", "B2", StationKind::BAR}}));
  EXPECT_EQ(table.output_lines(), kNoStationLines);
}

// The stations, days and expected lines of summary_test belong together; a change to one has to be
// matched in the others.
TEST(SummaryOutput, DropsTheEmptyColumnsOfTheWorkedExample) {
  SummaryTable table(worked_example_stations());
  for (const auto& [date, day] : summary_test::worked_example_days()) table.add_day(date, day);
  EXPECT_EQ(table.output_lines(), summary_test::worked_example_file_lines());
}

// The minimum is read on the second day only. That one reading keeps its value and time columns
// for all three days, with the marker on the other two.
TEST(SummaryOutput, KeepsAColumnWithASingleReadingOnEveryDay) {
  SummaryTable table(make_stations({{"BAR Abri", "B2", StationKind::BAR}}));
  const std::vector<std::vector<DayJSet>> days = {
      {bar_day(kMissing, {1014.1, "23:40"})},
      {bar_day({1008.6, "03:50"}, {1015.0, "22:00"})},
      {bar_day(kMissing, {1013.0, "21:00"})},
  };
  table.add_day("01/03/2024", days[0]);
  table.add_day("02/03/2024", days[1]);
  table.add_day("03/03/2024", days[2]);
  const std::vector<std::string> expected = {
      "          ;BAR Abri;      ;      ;      ;", "----------;------;------;------;------;",
      "   Date   ;BarMer; Heure;BarMer; Heure;",   "          ; Min  ;BarMer; Max  ;BarMer;",
      "          ; hPa  ; Min  ; hPa  ; Max  ;",   "----------;------;------;------;------;",
      "01/03/2024; ---- ; ---- ;1014.1; 23:40;",   "02/03/2024;1008.6; 03:50;1015.0; 22:00;",
      "03/03/2024; ---- ; ---- ;1013.0; 21:00;",
  };
  EXPECT_EQ(table.output_lines(), expected);
}

// BAR Abri has no reading on either day, so its four columns go, and with them any cell that could
// hold its name. The blank sets of the INT and AGR stations only keep the other two in position.
TEST(SummaryOutput, AStationWithOnlyEmptyColumnsVanishesWithItsName) {
  SummaryTable table(make_stations({{"INT Salon", "I1", StationKind::INT},
                                    {"BAR Abri", "B2", StationKind::BAR},
                                    {"AGR Sol", "G1", StationKind::AGR},
                                    {"BAR Toit", "B3", StationKind::BAR}}));
  const std::vector<DayJSet> day = {DayJSet{}, bar_day(kMissing, kMissing), DayJSet{},
                                    bar_day({1008.6, "03:50"}, {1014.1, "23:40"})};
  table.add_day("14/03/2024", day);
  table.add_day("15/03/2024", day);
  const std::vector<std::string> expected = {
      "          ;BAR Toit;      ;      ;      ;", "----------;------;------;------;------;",
      "   Date   ;BarMer; Heure;BarMer; Heure;",   "          ; Min  ;BarMer; Max  ;BarMer;",
      "          ; hPa  ; Min  ; hPa  ; Max  ;",   "----------;------;------;------;------;",
      "14/03/2024;1008.6; 03:50;1014.1; 23:40;",   "15/03/2024;1008.6; 03:50;1014.1; 23:40;",
  };
  EXPECT_EQ(table.output_lines(), expected);
}

// Zero is a reading: it prints as 0.0, not as the marker, and so keeps its column. The ten columns
// before it are dropped, and the station name moves to the rain column, now the first of its
// group.
TEST(SummaryOutput, KeepsARainColumnThatReadsZeroEveryDay) {
  SummaryTable table(make_stations({{"ISS Nord", "A1", StationKind::ISS}}));
  const std::vector<DayJSet> day = {iss_day(kMissing, kMissing, kMissing, kMissing, kMissing, 0.0)};
  table.add_day("14/03/2024", day);
  table.add_day("15/03/2024", day);
  const std::vector<std::string> expected = {
      "          ;ISS Nord;", "----------;------;", "   Date   ; Pluie;", "          ; Jour ;",
      "          ;  mm  ;",   "----------;------;", "14/03/2024; 0.0  ;", "15/03/2024; 0.0  ;",
  };
  EXPECT_EQ(table.output_lines(), expected);
}

TEST(SummaryOutput, JudgesEachColumnByItsOwnCells) {
  SummaryTable table(make_stations({{"ISS Nord", "A1", StationKind::ISS}}));
  // Minimum temperature never read; the maximum read but its time text missing; the minimum
  // humidity's value missing with a time text left; the rest of the humidity and the gust missing;
  // the rain missing on one day only.
  const std::vector<DayJSet> day1 = {
      iss_day(kMissing, {11.8, "9999.0"}, {9999.0, "14:35"}, kMissing, kMissing, 9999.0)};
  const std::vector<DayJSet> day2 = {
      iss_day(kMissing, {9.6, "9999.0"}, {9999.0, "13:40"}, kMissing, kMissing, 1.2)};
  table.add_day("14/03/2024", day1);
  table.add_day("15/03/2024", day2);
  // Three of the eleven columns stay. A value and its time are judged separately, so the maximum
  // temperature stays without its time, and the time of the minimum humidity without its value.
  // The rain stays because of the 1.2 on the second day and shows the marker on the first.
  const std::vector<std::string> expected = {
      "          ;ISS Nord;      ;      ;", "----------;------;------;------;",
      "   Date   ; Temp ; Heure; Pluie;",   "          ; Max  ; Hum  ; Jour ;",
      "          ;deg C.; Min  ;  mm  ;",   "----------;------;------;------;",
      "14/03/2024; 11.8 ; 14:35; ---- ;",   "15/03/2024; 9.6  ; 13:40; 1.2  ;",
  };
  EXPECT_EQ(table.output_lines(), expected);
}

// Leaving out every station column does not remove the rows: both days keep theirs, with the date
// alone.
TEST(SummaryOutput, ADayWithEveryReadingMissingStillGivesItsRow) {
  SummaryTable table(worked_example_stations());
  const std::vector<DayJSet> missing = {
      iss_day(kMissing, kMissing, kMissing, kMissing, kMissing, 9999.0),
      bar_day(kMissing, kMissing)};
  table.add_day("14/03/2024", missing);
  table.add_day("15/03/2024", missing);
  std::vector<std::string> expected = kNoStationLines;
  expected.push_back("14/03/2024;");
  expected.push_back("15/03/2024;");
  EXPECT_EQ(table.output_lines(), expected);
  // Beside a full day every column stays, and the row shows the marker in each.
  std::string markers;
  // Five extremes with a value and a time each, and one rain total, make 11 cells.
  for (int i = 0; i < 11; ++i) markers += " ---- ;";
  EXPECT_EQ(iss_row_in_output(missing[0]), "02/03/2024;" + markers);
}

}  // namespace
}  // namespace tavrolin
