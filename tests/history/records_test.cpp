// The station's records: only values that are there, full and not flagged as errors, only valid
// months; the earlier of two equal values; each calendar month and all time.
#include "history/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/station_averages.hpp"

namespace tavrolin {
namespace {

StationTable one_iss() {
  StationTable table;
  table.TabNomStations = {"ISS Nord"};
  table.TabIdStations = {"A1"};
  table.TabNumColStations = {1};
  table.kinds = {StationKind::ISS};
  return table;
}

DailyValue value(long long tenths, int hours = 24, bool flagged = false) {
  DailyValue v;
  v.text = WholeNumber(tenths).tenths_text();
  v.time = "14:00";
  v.hours_covered = hours;
  if (flagged) v.qc = Flag::Error;
  return v;
}

// A month of the ISS station whose days have these maxima, and whose mean and rain figures are
// given.
ComputedMonth month_of(YearMonth ym, const std::vector<DailyValue>& maxima, std::string mean,
                       bool mean_valid = true) {
  ComputedMonth month;
  month.month = ym;
  MonthReport report;
  report.year = ym.year;
  report.month = ym.month;
  report.stations = one_iss();
  report.days_in_month = static_cast<int>(maxima.size());
  for (std::size_t d = 0; d < maxima.size(); ++d) {
    ReportDay day;
    day.date = (d + 1 < 10 ? "0" : "") + std::to_string(d + 1) + "/" + (ym.month < 10 ? "0" : "") +
               std::to_string(ym.month) + "/" + std::to_string(ym.year);
    day.values.resize(1);
    day.values[0][static_cast<std::size_t>(Quantity::TempMax)] = maxima[d];
    report.days.push_back(day);
  }
  month.report = std::move(report);
  Figure f;
  f.id = FigureId::TempMean;
  f.value = std::move(mean);
  f.valid = mean_valid;
  month.figures = {{0, {f}}};
  return month;
}

std::vector<std::string> lines_of(const Records& records) {
  std::vector<std::string> lines;
  for_each_records_line(records, [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

TEST(Records, OnlyFullValuesNotFlaggedAndValidMonthsStand) {
  Records records;
  records.add(
      month_of({2021, 7}, {value(301), value(452, 24, true), value(390, 19), value(305)}, "20.5"));
  records.add(month_of({2022, 7}, {value(299), value(301)}, "25.0", false));
  records.add(month_of({2022, 8}, {value(250), DailyValue{}}, "19.0"));
  EXPECT_EQ(
      lines_of(records),
      (std::vector<std::string>{
          "station,station_id,kind,scope,record,value,date,time,datetime,first_year,last_year",
          "ISS Nord,A1,ISS,all,temp_max_highest,30.5,2021-07-04,14:00,,2021,2022",
          "ISS Nord,A1,ISS,all,temp_max_lowest,25.0,2022-08-01,14:00,,2021,2022",
          "ISS Nord,A1,ISS,all,month_warmest,20.5,2021-07,,,2021,2022",
          "ISS Nord,A1,ISS,all,month_coldest,19.0,2022-08,,,2021,2022",
          "ISS Nord,A1,ISS,07,temp_max_highest,30.5,2021-07-04,14:00,,2021,2022",
          "ISS Nord,A1,ISS,07,temp_max_lowest,29.9,2022-07-01,14:00,,2021,2022",
          "ISS Nord,A1,ISS,07,month_warmest,20.5,2021-07,,,2021,2022",
          "ISS Nord,A1,ISS,07,month_coldest,20.5,2021-07,,,2021,2022",
          "ISS Nord,A1,ISS,08,temp_max_highest,25.0,2022-08-01,14:00,,2022,2022",
          "ISS Nord,A1,ISS,08,temp_max_lowest,25.0,2022-08-01,14:00,,2022,2022",
          "ISS Nord,A1,ISS,08,month_warmest,19.0,2022-08,,,2022,2022",
          "ISS Nord,A1,ISS,08,month_coldest,19.0,2022-08,,,2022,2022",
      }));
}

TEST(Records, OnATieTheEarlierStands) {
  Records records;
  records.add(month_of({2021, 7}, {value(300), value(300)}, "20.0"));
  records.add(month_of({2022, 7}, {value(300)}, "20.0"));
  const std::vector<std::string> lines = lines_of(records);
  EXPECT_EQ(lines[1], "ISS Nord,A1,ISS,all,temp_max_highest,30.0,2021-07-01,14:00,,2021,2022");
  EXPECT_EQ(lines[3], "ISS Nord,A1,ISS,all,month_warmest,20.0,2021-07,,,2021,2022");
}

// A month that lacks days, whatever its verdict's cause, sets no month's record, however valid
// its figure; the days it has still stand as they are. Without the previous month's export it
// has every day.
TEST(Records, AMonthThatLacksDaysSetsNoMonthsRecord) {
  Records records;
  records.add(month_of({2021, 9}, {value(250)}, "15.0"));
  ComputedMonth cut_short = month_of({2022, 9}, {value(350)}, "25.0");
  cut_short.verdict.end = MonthEnd::CutShort;
  records.add(cut_short);
  ComputedMonth without_its_last_day = month_of({2023, 9}, {value(360)}, "5.0");
  without_its_last_day.report->days_in_month = 2;
  records.add(without_its_last_day);
  ComputedMonth without_previous = month_of({2024, 9}, {value(200)}, "14.0");
  without_previous.verdict.end = MonthEnd::WithoutPrevious;
  records.add(without_previous);
  const std::vector<std::string> lines = lines_of(records);
  const std::vector<std::string> all_time(lines.begin() + 1, lines.begin() + 5);
  EXPECT_EQ(all_time, (std::vector<std::string>{
                          "ISS Nord,A1,ISS,all,temp_max_highest,36.0,2023-09-01,14:00,,2021,2024",
                          "ISS Nord,A1,ISS,all,temp_max_lowest,20.0,2024-09-01,14:00,,2021,2024",
                          "ISS Nord,A1,ISS,all,month_warmest,15.0,2021-09,,,2021,2024",
                          "ISS Nord,A1,ISS,all,month_coldest,14.0,2024-09,,,2021,2024"}));
}

// A station is its identifier and kind: a new name is the same station, another kind another
// one. A month whose export could not be read adds nothing, not even its scope; a month's
// figure without a value is no month's record.
TEST(Records, AStationIsItsIdentifierAndKindAndAMonthNotReadAddsNothing) {
  Records records;
  records.add(month_of({2021, 7}, {value(301)}, "20.5"));
  ComputedMonth unread;
  unread.month = {2021, 8};
  unread.verdict.end = MonthEnd::BadExport;
  records.add(unread);
  ComputedMonth renamed = month_of({2021, 9}, {value(280)}, "");
  renamed.report->stations.TabNomStations[0] = "ISS Nord-Est";
  records.add(renamed);
  // The same identifier on a BAR station, with the month's figures as they come: no daily value
  // of a quantity it does not give.
  ComputedMonth other_kind = month_of({2021, 10}, {value(150)}, "10.0");
  other_kind.report->stations.kinds[0] = StationKind::BAR;
  records.add(other_kind);
  EXPECT_EQ(
      lines_of(records),
      (std::vector<std::string>{
          "station,station_id,kind,scope,record,value,date,time,datetime,first_year,last_year",
          "ISS Nord-Est,A1,ISS,all,temp_max_highest,30.1,2021-07-01,14:00,,2021,2021",
          "ISS Nord-Est,A1,ISS,all,temp_max_lowest,28.0,2021-09-01,14:00,,2021,2021",
          "ISS Nord-Est,A1,ISS,all,month_warmest,20.5,2021-07,,,2021,2021",
          "ISS Nord-Est,A1,ISS,all,month_coldest,20.5,2021-07,,,2021,2021",
          "ISS Nord-Est,A1,ISS,07,temp_max_highest,30.1,2021-07-01,14:00,,2021,2021",
          "ISS Nord-Est,A1,ISS,07,temp_max_lowest,30.1,2021-07-01,14:00,,2021,2021",
          "ISS Nord-Est,A1,ISS,07,month_warmest,20.5,2021-07,,,2021,2021",
          "ISS Nord-Est,A1,ISS,07,month_coldest,20.5,2021-07,,,2021,2021",
          "ISS Nord-Est,A1,ISS,09,temp_max_highest,28.0,2021-09-01,14:00,,2021,2021",
          "ISS Nord-Est,A1,ISS,09,temp_max_lowest,28.0,2021-09-01,14:00,,2021,2021",
          "ISS Nord,A1,BAR,all,month_warmest,10.0,2021-10,,,2021,2021",
          "ISS Nord,A1,BAR,all,month_coldest,10.0,2021-10,,,2021,2021",
          "ISS Nord,A1,BAR,10,month_warmest,10.0,2021-10,,,2021,2021",
          "ISS Nord,A1,BAR,10,month_coldest,10.0,2021-10,,,2021,2021",
      }));
}

// A daily extreme keeps the day it counts for as its date and its instant beside it; the page
// shows the instant, so that its date and time name one day, and names the day it counts for
// when that is another: a minimum read at 23:30 on the 18th, after 18 UTC, is the 19th's.
TEST(Records, ADailyExtremeShowsItsInstantBesideTheDayItCountsFor) {
  std::vector<DailyValue> maxima(19, value(250));
  maxima[0].datetime = "2024-07-01T14:00+02:00";
  ComputedMonth month = month_of({2024, 7}, maxima, "20.0");
  DailyValue evening = value(52);
  evening.time = "23:30";
  evening.datetime = "2024-07-18T23:30+02:00";
  month.report->days[18].values[0][static_cast<std::size_t>(Quantity::TempMin)] = evening;
  Records records;
  records.add(month);
  const std::vector<std::string> lines = lines_of(records);
  EXPECT_EQ(lines[0],
            "station,station_id,kind,scope,record,value,date,time,datetime,first_year,"
            "last_year");
  EXPECT_EQ(lines[1],
            "ISS Nord,A1,ISS,all,temp_max_highest,25.0,2024-07-01,14:00,2024-07-01T14:00+02:00,"
            "2024,2024");
  EXPECT_EQ(lines[4],
            "ISS Nord,A1,ISS,all,temp_min_lowest,5.2,2024-07-19,23:30,2024-07-18T23:30+02:00,"
            "2024,2024");
  const std::string page = records_page(records);
  EXPECT_NE(page.find("<time datetime=\"2024-07-18T23:30+02:00\" title=\"for the day of "
                      "2024-07-19\">2024-07-18 23:30</time>"),
            std::string::npos);
  EXPECT_NE(page.find("<time datetime=\"2024-07-01T14:00+02:00\">2024-07-01 14:00</time>"),
            std::string::npos);
  EXPECT_EQ(page.find("2024-07-19 23:30"), std::string::npos);
}

TEST(StationAverages, FromTwoEarlierYearsOfValidMonthsWithTheirDeparture) {
  StationAverages averages;
  averages.add(month_of({2020, 3}, {}, "6.0"));
  averages.add(month_of({2021, 3}, {}, "9.0", false));
  averages.add(month_of({2022, 3}, {}, "7.5"));
  averages.add(month_of({2023, 3}, {}, "8.0"));
  const auto at = [&](int year) {
    return averages.average("A1", StationKind::ISS, 3, FigureId::TempMean, year);
  };
  EXPECT_FALSE(at(2022).has_value());  // 2020 alone: 2021's month is not valid
  ASSERT_TRUE(at(2023).has_value());
  EXPECT_EQ(at(2023)->tenths, WholeNumber(68));  // (6.0 + 7.5) / 2, half away from zero
  EXPECT_EQ(average_label(*at(2023)), "station average, 2 years (2020\u20132022)");
  EXPECT_EQ(departure_text(FigureId::TempMean, "8.0", true, *at(2023)), "+1.2 \u00b0C");
  EXPECT_EQ(departure_text(FigureId::TempMean, "6.0", true, *at(2023)), "-0.8 \u00b0C");
  EXPECT_FALSE(averages.average("A1", StationKind::BAR, 3, FigureId::TempMean, 2024));
  const StationAverage rain{WholeNumber(500), 3, 2020, 2022};
  EXPECT_EQ(departure_text(FigureId::RainTotal, "42.5", true, rain), "85 % of the average");
  EXPECT_EQ(departure_text(FigureId::RainTotal, "", true, rain), "");
  EXPECT_EQ(departure_text(FigureId::RainTotal, "1.0", true,
                           StationAverage{WholeNumber(0), 2, 2020, 2021}),
            "");
}

// A month cut short judges its figures on the days it has: valid as they may be, they do not
// stand for the calendar month, whether its export ended early or its last day was not read.
TEST(StationAverages, OnlyAMonthComputedWholeCounts) {
  StationAverages averages;
  averages.add(month_of({2020, 3}, {}, "6.0"));
  averages.add(month_of({2021, 3}, {}, "8.0"));
  ComputedMonth ended_early = month_of({2022, 3}, {}, "20.0");
  ended_early.verdict.end = MonthEnd::CutShort;
  averages.add(ended_early);
  ComputedMonth without_its_last_day = month_of({2023, 3}, {value(200)}, "20.0");
  without_its_last_day.report->days_in_month = 2;
  averages.add(without_its_last_day);
  const auto average = averages.average("A1", StationKind::ISS, 3, FigureId::TempMean, 2024);
  ASSERT_TRUE(average.has_value());
  EXPECT_EQ(average->tenths, WholeNumber(70));
  EXPECT_EQ(average_label(*average), "station average, 2 years (2020\u20132021)");
}

}  // namespace
}  // namespace tavrolin
