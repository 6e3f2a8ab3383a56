// The station's records: only values that are there, full and not flagged as errors, only valid
// months; the earlier of two equal values; each calendar month and all time.
#include "history/records.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "history/station_averages.hpp"
#include "report/page.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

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
          "station,station_id,kind,scope,record,value,date,time,datetime,first_year,last_year,"
          "last_date,ties,also",
          "ISS Nord,A1,ISS,all,temp_max_highest,30.5,2021-07-04,14:00,,2021,2022,,0,",
          "ISS Nord,A1,ISS,all,temp_max_lowest,25.0,2022-08-01,14:00,,2021,2022,,0,",
          "ISS Nord,A1,ISS,all,month_warmest,20.5,2021-07,,,2021,2022,,0,",
          "ISS Nord,A1,ISS,all,month_coldest,19.0,2022-08,,,2021,2022,,0,",
          "ISS Nord,A1,ISS,07,temp_max_highest,30.5,2021-07-04,14:00,,2021,2022,,0,",
          "ISS Nord,A1,ISS,07,temp_max_lowest,29.9,2022-07-01,14:00,,2021,2022,,0,",
          "ISS Nord,A1,ISS,07,month_warmest,20.5,2021-07,,,2021,2022,,0,",
          "ISS Nord,A1,ISS,07,month_coldest,20.5,2021-07,,,2021,2022,,0,",
          "ISS Nord,A1,ISS,08,temp_max_highest,25.0,2022-08-01,14:00,,2022,2022,,0,",
          "ISS Nord,A1,ISS,08,temp_max_lowest,25.0,2022-08-01,14:00,,2022,2022,,0,",
          "ISS Nord,A1,ISS,08,month_warmest,19.0,2022-08,,,2022,2022,,0,",
          "ISS Nord,A1,ISS,08,month_coldest,19.0,2022-08,,,2022,2022,,0,",
      }));
}

TEST(Records, OnATieTheEarlierStandsAndTheLaterAreNamed) {
  Records records;
  records.add(month_of({2021, 7}, {value(300), value(300)}, "20.0"));
  records.add(month_of({2022, 7}, {value(300)}, "20.0"));
  const std::vector<std::string> lines = lines_of(records);
  EXPECT_EQ(lines[1],
            "ISS Nord,A1,ISS,all,temp_max_highest,30.0,2021-07-01,14:00,,2021,2022,,2,"
            "2021-07-02 2022-07-01");
  EXPECT_EQ(lines[3], "ISS Nord,A1,ISS,all,month_warmest,20.0,2021-07,,,2021,2022,,1,2022-07");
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
  EXPECT_EQ(all_time,
            (std::vector<std::string>{
                "ISS Nord,A1,ISS,all,temp_max_highest,36.0,2023-09-01,14:00,,2021,2024,,0,",
                "ISS Nord,A1,ISS,all,temp_max_lowest,20.0,2024-09-01,14:00,,2021,2024,,0,",
                "ISS Nord,A1,ISS,all,month_warmest,15.0,2021-09,,,2021,2024,,0,",
                "ISS Nord,A1,ISS,all,month_coldest,14.0,2024-09,,,2021,2024,,0,"}));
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
          "station,station_id,kind,scope,record,value,date,time,datetime,first_year,last_year,"
          "last_date,ties,also",
          "ISS Nord-Est,A1,ISS,all,temp_max_highest,30.1,2021-07-01,14:00,,2021,2021,,0,",
          "ISS Nord-Est,A1,ISS,all,temp_max_lowest,28.0,2021-09-01,14:00,,2021,2021,,0,",
          "ISS Nord-Est,A1,ISS,all,month_warmest,20.5,2021-07,,,2021,2021,,0,",
          "ISS Nord-Est,A1,ISS,all,month_coldest,20.5,2021-07,,,2021,2021,,0,",
          "ISS Nord-Est,A1,ISS,07,temp_max_highest,30.1,2021-07-01,14:00,,2021,2021,,0,",
          "ISS Nord-Est,A1,ISS,07,temp_max_lowest,30.1,2021-07-01,14:00,,2021,2021,,0,",
          "ISS Nord-Est,A1,ISS,07,month_warmest,20.5,2021-07,,,2021,2021,,0,",
          "ISS Nord-Est,A1,ISS,07,month_coldest,20.5,2021-07,,,2021,2021,,0,",
          "ISS Nord-Est,A1,ISS,09,temp_max_highest,28.0,2021-09-01,14:00,,2021,2021,,0,",
          "ISS Nord-Est,A1,ISS,09,temp_max_lowest,28.0,2021-09-01,14:00,,2021,2021,,0,",
          "ISS Nord,A1,BAR,all,month_warmest,10.0,2021-10,,,2021,2021,,0,",
          "ISS Nord,A1,BAR,all,month_coldest,10.0,2021-10,,,2021,2021,,0,",
          "ISS Nord,A1,BAR,10,month_warmest,10.0,2021-10,,,2021,2021,,0,",
          "ISS Nord,A1,BAR,10,month_coldest,10.0,2021-10,,,2021,2021,,0,",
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
            "last_year,last_date,ties,also");
  EXPECT_EQ(lines[1],
            "ISS Nord,A1,ISS,all,temp_max_highest,25.0,2024-07-01,14:00,2024-07-01T14:00+02:00,"
            "2024,2024,,18,2024-07-02 2024-07-03 2024-07-04");
  EXPECT_EQ(lines[4],
            "ISS Nord,A1,ISS,all,temp_min_lowest,5.2,2024-07-19,23:30,2024-07-18T23:30+02:00,"
            "2024,2024,,0,");
  const std::string page = records_page(records);
  EXPECT_NE(page.find("<time datetime=\"2024-07-18T23:30+02:00\" title=\"for the day of "
                      "2024-07-19\">2024-07-18 23:30</time>"),
            std::string::npos);
  EXPECT_NE(page.find("<time datetime=\"2024-07-01T14:00+02:00\">2024-07-01 14:00</time>"),
            std::string::npos);
  EXPECT_EQ(page.find("2024-07-19 23:30"), std::string::npos);
}

// A day of the ISS station: its Tn, Tx, rain and humidity, each missing unless given.
struct Day {
  DailyValue tn, tx, rain, hum_min, hum_max;
};
Day temperatures(const DailyValue& tn, const DailyValue& tx) {
  Day day;
  day.tn = tn;
  day.tx = tx;
  return day;
}
Day rain(const DailyValue& v) {
  Day day;
  day.rain = v;
  return day;
}
Day lowest_humidity(const DailyValue& v) {
  Day day;
  day.hum_min = v;
  return day;
}
Day highest_humidity(const DailyValue& v) {
  Day day;
  day.hum_max = v;
  return day;
}

// A month of `days` (its calendar month whole when they are all its days), with its rain total
// figure as given.
ComputedMonth month_of_days(YearMonth ym, const std::vector<Day>& days, std::string rain_total = "",
                            bool rain_valid = true) {
  ComputedMonth month = month_of(ym, std::vector<DailyValue>(days.size()), "");
  for (std::size_t d = 0; d < days.size(); ++d) {
    auto& values = month.report->days[d].values[0];
    values[static_cast<std::size_t>(Quantity::TempMin)] = days[d].tn;
    values[static_cast<std::size_t>(Quantity::TempMax)] = days[d].tx;
    values[static_cast<std::size_t>(Quantity::Rain)] = days[d].rain;
    values[static_cast<std::size_t>(Quantity::HumMin)] = days[d].hum_min;
    values[static_cast<std::size_t>(Quantity::HumMax)] = days[d].hum_max;
  }
  Figure rain;
  rain.id = FigureId::RainTotal;
  rain.rule = FigureRule::TotalOrCount;
  rain.value = std::move(rain_total);
  rain.valid = rain_valid;
  month.figures = {{0, {rain}}};
  return month;
}

// Every day of a month, each with this rain.
ComputedMonth rainy_month(YearMonth ym, long long rain_tenths, std::string total) {
  std::vector<Day> days(static_cast<std::size_t>(days_in_month(ym.year, ym.month)),
                        rain(value(rain_tenths)));
  return month_of_days(ym, days, std::move(total));
}

// The fields after the record's name of its row in `scope`: value, date, time, datetime,
// first_year, last_year, last_date, ties, also; empty when the scope holds no such record.
std::string record_row(const Records& records, const std::string& scope, const std::string& name) {
  for (const std::string& line : lines_of(records)) {
    const std::string key = ",ISS," + scope + "," + name + ",";
    const std::size_t at = line.find(key);
    if (at != std::string::npos) return line.substr(at + key.size());
  }
  return {};
}

// The twelve months of `year`, every day dry, each month's rain total 50.0 but July's, which is
// `july`; `change` alters month `changed` (1 to 12) before it is added.
void add_year(Records& records, int year, std::string july,
              const std::function<void(ComputedMonth&)>& change = {}, int changed = 0) {
  for (int m = 1; m <= 12; ++m) {
    ComputedMonth month = rainy_month({year, m}, 0, m == 7 ? july : "50.0");
    if (m == changed) change(month);
    records.add(month);
  }
}

struct NewRecordCase {
  std::string what;
  std::function<void(Records&)> add;
  std::string scope;
  std::string record;
  std::string row;  // value, date, time, datetime, first_year, last_year, last_date, ties, also
};

// Each record of two daily values, years and spells on a few days: what stands, with what date,
// what it ties, and what never stands.
TEST(Records, TheDailyMeanRangeHumidityYearsAndSpells) {
  const DailyValue partial = value(0, 19);
  const DailyValue flagged = value(0, 24, true);
  const auto days = [](YearMonth ym, std::vector<Day> list) {
    return [ym, list](Records& records) { records.add(month_of_days(ym, list)); };
  };
  const std::vector<NewRecordCase> cases = {
      {"a daily mean rounds half away from zero, of a day whose Tn and Tx both count",
       days({2021, 7}, {temperatures(value(100), value(301)), temperatures(value(150), value(250)),
                        temperatures(value(-31), value(0)), temperatures(partial, value(400)),
                        temperatures(flagged, value(-100))}),
       "all", "temp_mean_day_highest", "20.1,2021-07-01,,,2021,2021,,0,"},
      {"the lowest daily mean",
       days({2021, 7}, {temperatures(value(100), value(301)), temperatures(value(-31), value(0)),
                        temperatures(flagged, value(-100))}),
       "07", "temp_mean_day_lowest", "-1.6,2021-07-02,,,2021,2021,,0,"},
      {"the greatest range, Tx - Tn, ties named by the day they count for",
       [](Records& records) {
         records.add(month_of_days({2021, 7}, {temperatures(value(-20), value(100)),
                                               temperatures(value(0), value(120))}));
         records.add(month_of_days({2022, 7}, {temperatures(value(30), value(150)),
                                               temperatures(value(0, 19), value(300))}));
       },
       "all", "temp_range_day_greatest", "12.0,2021-07-01,,,2021,2022,,2,2021-07-02 2022-07-01"},
      {"the lowest humidity, a flagged one left out",
       days({2021, 3}, {lowest_humidity(value(180)), lowest_humidity(value(90, 24, true)),
                        lowest_humidity(value(250))}),
       "03", "hum_min_lowest", "18.0,2021-03-01,14:00,,2021,2021,,0,"},
      {"the highest humidity, its many ties counted and the first named",
       days({2021, 3}, {highest_humidity(value(1000)), highest_humidity(value(1000)),
                        highest_humidity(value(1000)), highest_humidity(value(1000)),
                        highest_humidity(value(1000)), highest_humidity(value(990))}),
       "all", "hum_max_highest",
       "100.0,2021-03-01,14:00,,2021,2021,,4,2021-03-02 2021-03-03 2021-03-04"},
      {"a dry spell: days under 1 mm, 0.9 among them, its first and last day",
       days({2021, 7},
            {rain(value(0)), rain(value(0)), rain(value(9)), rain(value(10)), rain(value(0))}),
       "all", "dry_spell_longest", "3,2021-07-01,,,2021,2021,2021-07-03,0,"},
      {"a wet spell: days of 1 mm or more",
       days({2021, 7}, {rain(value(0)), rain(value(10)), rain(value(125))}), "all",
       "wet_spell_longest", "2,2021-07-02,,,2021,2021,2021-07-03,0,"},
      {"a day that does not count ends a spell; the later of two as long is named",
       days({2021, 7}, {rain(value(0)), rain(value(0)), rain(partial), rain(value(0)),
                        rain(value(0)), rain(flagged), rain(value(0))}),
       "all", "dry_spell_longest", "2,2021-07-01,,,2021,2021,2021-07-02,1,2021-07-04"},
      {"a spell runs on into the next month",
       [](Records& records) {
         records.add(month_of_days({2021, 6}, std::vector<Day>(30, rain(value(20)))));
         records.add(month_of_days({2021, 7}, {rain(value(30)), rain(value(0))}));
       },
       "all", "wet_spell_longest", "31,2021-06-01,,,2021,2021,2021-07-01,0,"},
      {"a month not computed between them ends a spell",
       [](Records& records) {
         records.add(month_of_days({2021, 6}, std::vector<Day>(30, rain(value(20)))));
         records.add(month_of_days({2021, 8}, std::vector<Day>(31, rain(value(30)))));
       },
       "all", "wet_spell_longest", "31,2021-08-01,,,2021,2021,2021-08-31,0,"},
      {"a spell is a record of all time only", days({2021, 7}, {rain(value(0))}), "07",
       "dry_spell_longest", ""},
      {"the wettest year, of twelve months standing for their calendar month",
       [](Records& records) { add_year(records, 2021, "60.5"); }, "all", "year_wettest",
       "610.5,2021,,,2021,2021,,0,"},
      {"the driest year, the later of two equal ones named",
       [](Records& records) {
         add_year(records, 2021, "50.0");
         add_year(records, 2022, "50.0");
       },
       "all", "year_driest", "600.0,2021,,,2021,2022,,1,2022"},
      {"a month cut short leaves its year out",
       [](Records& records) {
         add_year(
             records, 2021, "50.0",
             [](ComputedMonth& month) { month.verdict.end = MonthEnd::CutShort; }, 4);
       },
       "all", "year_wettest", ""},
      {"a month's total not valid leaves its year out",
       [](Records& records) {
         add_year(
             records, 2021, "50.0",
             [](ComputedMonth& month) { month.figures[0].figures[0].valid = false; }, 6);
       },
       "all", "year_driest", ""},
      {"a year is no calendar month's record",
       [](Records& records) { add_year(records, 2021, "50.0"); }, "12", "year_wettest", ""},
  };
  for (const NewRecordCase& c : cases) {
    Records records;
    c.add(records);
    EXPECT_EQ(record_row(records, c.scope, c.record), c.row) << c.what;
  }
}

// "The station's records", its apostrophe written in any way.
bool says_the_stations_records(const std::string& page) {
  for (const std::string_view apostrophe : {"'", "&#39;", "’"}) {
    if (page.find("station" + std::string(apostrophe) + "s records") != std::string::npos)
      return true;
  }
  return false;
}

// The page names the stations, holds every calendar month in its quarter's table, and names a
// tie beside the record.
TEST(Records, ThePageNamesItsStationsAndTies) {
  Records one;
  one.add(month_of({2021, 7}, {value(300), value(300)}, "20.0"));
  const std::string page = records_page(one);
  EXPECT_NE(page.find("<h1>The records of ISS Nord</h1>"), std::string::npos);
  EXPECT_FALSE(says_the_stations_records(page));
  EXPECT_NE(page.find("<small class=\"also\">also <span class=\"date\">2021-07-02</span></small>"),
            std::string::npos);
  for (int m = 1; m <= 12; ++m) {
    EXPECT_NE(page.find(std::string(">") + std::string(month_name(m)) + "</th>"), std::string::npos)
        << m;
  }
  Records two;
  two.add(month_of({2021, 7}, {value(300), value(300)}, "20.0"));
  ComputedMonth bar = month_of({2021, 8}, {}, "");
  bar.report->stations.TabNomStations[0] = "Baro";
  bar.report->stations.TabIdStations[0] = "B1";
  bar.report->stations.kinds[0] = StationKind::BAR;
  two.add(bar);
  const std::string both = records_page(two);
  EXPECT_NE(both.find("<h1>The stations’ records</h1>\n<p><a href=\"#station-1\">ISS Nord</a> "
                      "and <a href=\"#station-2\">Baro</a></p>"),
            std::string::npos);
  EXPECT_FALSE(says_the_stations_records(both));
}

// The month's records of a record book in place: a day, a month or a spell of the month set
// one, a tie named of it ties one; another month's, a year's, an unknown record's and a row
// cut short are not the month's.
TEST(Records, AMonthsRecordsFromTheBookInPlace) {
  const test::TempDir folder;
  const std::string book = (folder / "Tavrolin_records.csv").string();
  test::write_file(
      book,
      "station,station_id,kind,scope,record,value,date,time,datetime,first_year,last_year,"
      "last_date,ties,also\r\n"
      "ISS Nord,A1,ISS,all,temp_max_highest,35.2,2024-07-14,15:00,2024-07-14T15:00+02:00,2020,"
      "2024,,0,\r\n"
      "ISS Nord,A1,ISS,07,month_driest,1.8,2024-07,,,2020,2024,,0,\r\n"
      "ISS Nord,A1,ISS,all,dry_spell_longest,40,2024-06-20,,,2020,2024,2024-08-02,0,\r\n"
      "ISS Nord,A1,ISS,all,wet_spell_longest,9,2023-06-20,,,2020,2024,2023-06-28,1,2024-07-03\r\n"
      "ISS Nord,A1,ISS,all,hum_max_highest,100.0,2022-08-01,05:00,,2020,2024,,2,2023-08-03 "
      "2024-07-31\r\n"
      "ISS Nord,A1,ISS,all,rain_wettest_day,80.0,2022-07-14,,,2020,2024,,0,\r\n"
      "ISS Nord,A1,ISS,all,year_driest,500.0,2024,,,2020,2024,,0,\r\n"
      "ISS Nord,A1,ISS,all,snow_deepest,9.0,2024-07-02,,,2020,2024,,0,\r\n"
      "ISS Nord,A1,ISS,all,temp_min_lowest,2.0,2024-07-01\r\n");
  struct Expected {
    std::string record, scope, value, date;
    bool tied;
  };
  const std::vector<Expected> expected = {
      {"Highest maximum", "all time", "35.2 °C", "2024-07-14", false},
      {"Driest month", "July", "1.8 mm", "2024-07", false},
      {"Longest dry spell (days under 1 mm)", "all time", "40 days", "2024-06-20 to 2024-08-02",
       false},
      {"Longest wet spell (days of 1 mm or more)", "all time", "9 days", "2024-07-03", true},
      {"Highest humidity", "all time", "100.0 %", "2024-07-31", true},
  };
  const std::vector<MonthRecord> found = records_of_month(book, {2024, 7}, operating_system());
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t r = 0; r < found.size(); ++r) {
    EXPECT_EQ(found[r].station, "ISS Nord");
    EXPECT_EQ(found[r].record, expected[r].record) << r;
    EXPECT_EQ(found[r].scope, expected[r].scope) << r;
    EXPECT_EQ(found[r].value, expected[r].value) << r;
    EXPECT_EQ(found[r].date, expected[r].date) << r;
    EXPECT_EQ(found[r].tied, expected[r].tied) << r;
  }
  EXPECT_TRUE(records_of_month(book, {2021, 7}, operating_system()).empty());
  EXPECT_TRUE(
      records_of_month((folder / "none.csv").string(), {2024, 7}, operating_system()).empty());
  test::write_file(book,
                   "station,scope,record,value,date\r\nISS Nord,all,temp_max_highest,35.2,"
                   "2024-07-14\r\n");
  EXPECT_TRUE(records_of_month(book, {2024, 7}, operating_system()).empty())
      << "a book without the columns of ties and spells is not read";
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
