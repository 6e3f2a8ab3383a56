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

const std::vector<std::string> kNoStationLines = {
    "          ;", "----------;", "   Date   ;", "          ;", "          ;", "----------;",
};

TEST(SummaryHeader, BuildsTheWorkingRowsOfAnIssAndABarStation) {
  const SummaryTable table(worked_example_stations());
  EXPECT_EQ(table.Ligne2(),
            "   Date   ; Temp ; Heure; Temp ; Heure; Hum  ; Heure; Hum  ; Heure; Raf  ; Heure; "
            "Pluie;BarMer; Heure;BarMer; Heure;");
  EXPECT_EQ(table.Ligne3(),
            "          ; Min  ; Temp ; Max  ; Temp ; Min  ; Hum  ; Max  ; Hum  ; Max  ; Raf  ; "
            "Jour ; Min  ;BarMer; Max  ;BarMer;");
  EXPECT_EQ(table.Ligne4(),
            "          ;deg C.;  Min ;deg C.;  Max ;  %   ; Min  ;  %   ; Max  ; km/h ; Max  ;  "
            "mm  ; hPa  ; Min  ; hPa  ; Max  ;");
  EXPECT_EQ(table.LigTir(),
            "----------;------;------;------;------;------;------;------;------;------;------;"
            "------;------;------;------;------;");
  // One flag per piece of a row: the date column, 15 station columns and the remainder.
  EXPECT_EQ(table.TabColVide(), std::vector<bool>(17, true));
  EXPECT_EQ(table.NbEnreg(), 0u);
}

TEST(SummaryHeader, FollowsTheStationOrderAndSkipsAgrAndInt) {
  const SummaryTable table(make_stations({{"AGR Sol", "G1", StationKind::AGR},
                                          {"BAR Abri", "B2", StationKind::BAR},
                                          {"INT Salon", "I1", StationKind::INT},
                                          {" ISS  Sud ", "S3", StationKind::ISS}}));
  EXPECT_EQ(
      table.Ligne2(),
      "   Date   ;BarMer; Heure;BarMer; Heure; Temp ; Heure; Temp ; Heure; Hum  ; Heure; Hum  ; "
      "Heure; Raf  ; Heure; Pluie;");
  EXPECT_EQ(table.TabColVide().size(), 17u);
}

TEST(SummaryHeader, WithoutIssOrBarStationsHoldsOnlyTheFirstColumn) {
  SummaryTable table(
      make_stations({{"AGR Sol", "G1", StationKind::AGR}, {"INT Salon", "I1", StationKind::INT}}));
  EXPECT_EQ(table.Ligne2(), "   Date   ;");
  EXPECT_EQ(table.LigTir(), "----------;");
  const std::vector<DayJSet> day(2);
  table.add_day("01/03/2024", day);
  EXPECT_EQ(table.TabLigneEnreg(), std::vector<std::string>{"01/03/2024;"});
  std::vector<std::string> expected = kNoStationLines;
  expected.push_back("01/03/2024;");
  EXPECT_EQ(table.output_lines(), expected);
}

TEST(SummaryDayRow, StoresTheWorkedExampleDayWithMissingCellsReplaced) {
  SummaryTable table(worked_example_stations());
  const std::vector<DayJSet> day = {
      iss_day({-2.4, "06:45"}, {11.8, "14:20"}, {52, "14:35"}, {97, "05:10"}, kMissing, 0.8),
      bar_day({1008.6, "03:50"}, {1014.1, "23:40"})};
  table.add_day("14/03/2024", day);
  ASSERT_EQ(table.NbEnreg(), 1u);
  EXPECT_EQ(
      table.TabLigneEnreg()[0],
      "14/03/2024; -2.4 ; 06:45; 11.8 ; 14:20; 52.0 ; 14:35; 97.0 ; 05:10; ---- ; ---- ; 0.8  "
      ";1008.6; 03:50;1014.1; 23:40;");
  // The date and the empty remainder are no "----" either.
  std::vector<bool> expected(17, false);
  expected[9] = expected[10] = true;  // the gust and its time
  EXPECT_EQ(table.TabColVide(), expected);
}

TEST(SummaryDayRow, ReplacesOnlyCellsThatAreExactlyTheSentinelText) {
  struct Case {
    double value;
    std::string time;
    std::string cells;  // value cell and time cell
  };
  const std::vector<Case> cases = {
      {9999.0, "9999.0", " ---- ; ---- ;"},  {19999.0, "12:00", "19999.0; 12:00;"},
      {-9999.0, "12:00", "-9999.0; 12:00;"}, {99999.0, "12:00", "99999.0; 12:00;"},
      {9999.04, "12:00", " ---- ; 12:00;"},  // formats as 9999.0
      {9999.06, "12:00", "9999.1; 12:00;"},  {5.0, "9999.0", " 5.0  ; ---- ;"},
      {5.0, "19999.0", " 5.0  ;19999.0;"},   {5.0, "", " 5.0  ;      ;"},
  };
  for (const Case& c : cases) {
    SummaryTable table(make_stations({{"ISS Nord", "A1", StationKind::ISS}}));
    const std::vector<DayJSet> day = {
        iss_day({c.value, c.time}, {1, "01:00"}, {2, "02:00"}, {3, "03:00"}, {4, "04:00"}, 9999.0)};
    table.add_day("02/03/2024", day);
    EXPECT_EQ(table.TabLigneEnreg()[0], "02/03/2024;" + c.cells +
                                            " 1.0  ; 01:00; 2.0  ; 02:00; 3.0  ; 03:00; 4.0  ; "
                                            "04:00; ---- ;")
        << "value " << c.value << " time [" << c.time << "]";
  }
}

TEST(SummaryDayRow, RefusesADaySetThatDoesNotMatchTheStations) {
  SummaryTable table(worked_example_stations());
  const std::vector<DayJSet> day(1);
  EXPECT_THROW(table.add_day("01/03/2024", day), std::invalid_argument);
  EXPECT_EQ(table.NbEnreg(), 0u);
}

TEST(SummaryDayRow, RefusesAThirtySecondDay) {
  SummaryTable table(make_stations({{"ISS Nord", "A1", StationKind::ISS}}));
  const std::vector<DayJSet> day(1);
  for (int d = 1; d <= 31; ++d) table.add_day("01/03/2024", day);
  EXPECT_THROW(table.add_day("01/04/2024", day), RunError);
  EXPECT_EQ(table.NbEnreg(), 31u);
}

TEST(SummaryOutput, WithoutStoredDaysHoldsExactlyTheSixLines) {
  const SummaryTable table(make_stations({{"ISS Nord", "A1", StationKind::ISS},
                                          {"AGR Sol", "G1", StationKind::AGR},
                                          {"BAR Abri", "B2", StationKind::BAR}}));
  EXPECT_EQ(table.output_lines(), kNoStationLines);
}

TEST(SummaryOutput, DropsTheEmptyColumnsOfTheWorkedExample) {
  SummaryTable table(worked_example_stations());
  for (const auto& [date, day] : summary_test::worked_example_days()) table.add_day(date, day);
  EXPECT_EQ(table.output_lines(), summary_test::worked_example_file_lines());
}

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
  const std::vector<std::string> expected = {
      "          ;ISS Nord;      ;      ;", "----------;------;------;------;",
      "   Date   ; Temp ; Heure; Pluie;",   "          ; Max  ; Hum  ; Jour ;",
      "          ;deg C.; Min  ;  mm  ;",   "----------;------;------;------;",
      "14/03/2024; 11.8 ; 14:35; ---- ;",   "15/03/2024; 9.6  ; 13:40; 1.2  ;",
  };
  EXPECT_EQ(table.output_lines(), expected);
}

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
  EXPECT_EQ(
      table.TabLigneEnreg()[0], "14/03/2024;" + [] {
        std::string cells;
        for (int i = 0; i < 15; ++i) cells += " ---- ;";
        return cells;
      }());
}

}  // namespace
}  // namespace tavrolin
