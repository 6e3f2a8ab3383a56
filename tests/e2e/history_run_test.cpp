// --year and --records in process on generated exports: the year table holds each month as that
// month's --month --report gives it, byte for byte, then the year's figures by the year's rules;
// the records follow the exports, a corrected export correcting them; a bad export ends only its
// month.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/calendar.hpp"
#include "e2e/run_in_process.hpp"
#include "support/export_text.hpp"
#include "support/faulty_calls.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

using test::fields_of;
using test::read_file;
using test::with_cell;
using test::without_days;
using test::write_file;

const LocalClock kLater{2030, 1, 1, 10};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string two_digits(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

class HistoryRun : public ::testing::Test {
 protected:
  // The export of the month as the generator writes it, one record every `interval` seconds.
  static std::string export_text(int year, int month, int interval = 1800) {
    return test::RunFolder::export_text(year, month, interval);
  }
  void write(int year, int month, const std::string& text) const {
    write_file(folder_.path_of(test::RunFolder::export_name(year, month)), text);
  }
  void write_months(YearMonth first, YearMonth last, int interval = 1800) const {
    for (YearMonth m = first; m.year < last.year || (m.year == last.year && m.month <= last.month);
         m = month_after(m)) {
      write(m.year, m.month, export_text(m.year, m.month, interval));
    }
  }
  // The first hours of the month's export, to 12:00 UTC on its 1st, as a logger holds them
  // then: the month before it has its next export.
  void write_first_hours(YearMonth month) const {
    folder_.write_export(month.year, month.month, 1800,
                         samplegen::month_start_utc(month.year, month.month) + 12 * 3600);
  }
  std::string read(const std::string& name) const { return read_file(folder_.path_of(name)); }
  test::InProcessResult run(std::vector<std::string> arguments,
                            const LocalClock& clock = kLater) const {
    arguments.insert(arguments.begin(), "--dir=" + folder_.folder());
    return folder_.run_with(std::move(arguments), clock);
  }
  // The year table's row of the year's own figure.
  static std::vector<std::string> year_row(const std::string& table, std::string_view station,
                                           std::string_view figure) {
    for (const std::string& line : lines_of(table)) {
      std::vector<std::string> f = fields_of(line);
      if (f[0] == station && f[3].empty() && f[4] == figure) return f;
    }
    return {};
  }

  test::RunFolder folder_;
};

TEST_F(HistoryRun, EachMonthOfTheYearTableIsThatMonthsReportByteForByte) {
  write_months({2022, 12}, {2024, 1});
  const auto year = run({"--year", "2023", "--verbose"});
  ASSERT_EQ(year.status, kExitSuccess) << year.err;
  EXPECT_EQ(year.err, "");
  EXPECT_EQ(year.out, "wrote " + folder_.path_of("Tavrolin_2023.year.csv").string() + "\nwrote " +
                          folder_.path_of("Tavrolin_2023.html").string() + "\n");
  std::vector<std::string> expected_entries;
  for (int m = 1; m <= 12; ++m) expected_entries.push_back("Quarn_2023-" + two_digits(m) + ".txt");
  expected_entries.insert(expected_entries.begin(), "Quarn_2022-12.txt");
  expected_entries.insert(expected_entries.end(), {"Quarn_2024-01.txt", "Tavrolin_2023.html",
                                                   "Tavrolin_2023.year.csv", "index.html"});
  EXPECT_EQ(folder_.entries(), expected_entries);  // no month's file

  const std::string table = read("Tavrolin_2023.year.csv");
  const std::vector<std::string> lines = lines_of(table);
  EXPECT_EQ(lines[0], "station,station_id,kind,month,figure,value,date,time,missing_days,valid,qc");
  for (int m = 1; m <= 12; ++m) {
    SCOPED_TRACE(m);
    const std::string month = "2023-" + two_digits(m);
    ASSERT_EQ(run({"--month", month, "--report"}).status, kExitSuccess);
    std::vector<std::string> from_year = {
        "station,station_id,kind,figure,value,date,time,missing_days,valid,qc"};
    for (const std::string& line : lines) {
      const std::vector<std::string> f = fields_of(line);
      if (f[3] != month) continue;
      // The month's own columns, as the month table writes them, its flags with them.
      from_year.push_back(f[0] + "," + f[1] + "," + f[2] + "," + f[4] + "," + f[5] + "," + f[6] +
                          "," + f[7] + "," + f[8] + "," + f[9] + "," + f[10]);
    }
    EXPECT_EQ(from_year, lines_of(read("Tavrolin_" + month + ".month.csv")));
  }
  const std::vector<std::string> mean = year_row(table, "ISS 01", "temp_mean");
  ASSERT_EQ(mean.size(), 11U);
  EXPECT_EQ(mean[8], "0");
  EXPECT_EQ(mean[9], "true");
  EXPECT_NE(read("Tavrolin_2023.html").find("Complete year, January to December"),
            std::string::npos);
}

// The calls of a run, with how many times each file was opened by its name.
class OpenCounting : public test::FaultyCalls {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    {
      const std::lock_guard lock(mutex_);
      ++opened_[std::filesystem::path(path).filename().string()];
    }
    return test::FaultyCalls::open(path, flags, mode);
  }
  std::map<std::string, int> opened() const {
    const std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int> opened_;
};

// Over many months each export is opened once, for the month before it (its evening), its own
// month and the month after it (its first night), and one that is not there is looked for once;
// --year of a year in progress opens none of the earlier years' months that its page shows no
// average of.
TEST_F(HistoryRun, EachExportIsOpenedOnce) {
  write_months({2021, 12}, {2023, 3});
  const auto exports_opened = [&](std::vector<std::string> arguments, const LocalClock& clock,
                                  int status) {
    OpenCounting calls;
    arguments.insert(arguments.begin(), "--dir=" + folder_.folder());
    const test::InProcessResult result = folder_.run_with(std::move(arguments), clock, calls);
    EXPECT_EQ(result.status, status) << result.err;
    std::map<std::string, int> exports;
    for (const auto& [name, times] : calls.opened()) {
      if (name.starts_with("Quarn_")) exports[name] = times;
    }
    return exports;
  };
  // Those of November 2021 and April 2023 are not there.
  std::map<std::string, int> every_export;
  for (YearMonth m{2021, 11}; m.year < 2023 || m.month <= 4; m = month_after(m)) {
    every_export[test::RunFolder::export_name(m.year, m.month)] = 1;
  }
  EXPECT_EQ(exports_opened({"--records"}, kLater, kExitIncomplete), every_export);
  // 2023 to February at 1 April: January and February of 2022 and 2023, with their neighbours.
  const std::map<std::string, int> year_in_progress = {
      {"Quarn_2021-12.txt", 1}, {"Quarn_2022-01.txt", 1}, {"Quarn_2022-02.txt", 1},
      {"Quarn_2022-03.txt", 1}, {"Quarn_2022-12.txt", 1}, {"Quarn_2023-01.txt", 1},
      {"Quarn_2023-02.txt", 1}, {"Quarn_2023-03.txt", 1}};
  EXPECT_EQ(exports_opened({"--year", "2023"}, {2023, 3, 15, 10}, kExitSuccess), year_in_progress);
}

TEST_F(HistoryRun, AMonthNotValidMakesTheMeanNotValidAndTheExtremeABound) {
  write_months({2022, 12}, {2024, 1});
  write(2023, 5, without_days(export_text(2023, 5), 10, 16));
  const auto result = run({"--year", "2023"});
  ASSERT_EQ(result.status, kExitSuccess) << result.err;
  const std::string table = read("Tavrolin_2023.year.csv");
  // May's days missing are the year's, every other month whole: the outage and the two days
  // whose windows it cuts short.
  const std::vector<std::string> mean = year_row(table, "ISS 01", "temp_mean");
  ASSERT_EQ(mean.size(), 11U);
  ASSERT_NE(table.find("ISS 01,1001,ISS,2023-05,temp_mean,"), std::string::npos);
  const std::size_t may = table.find("ISS 01,1001,ISS,2023-05,temp_mean,");
  const std::vector<std::string> may_mean =
      fields_of(table.substr(may, table.find('\r', may) - may));
  EXPECT_EQ(may_mean.at(9), "false");
  EXPECT_EQ(mean[8], may_mean.at(8));
  EXPECT_EQ(mean[9], "false");
  const std::vector<std::string> highest = year_row(table, "ISS 01", "temp_max_highest");
  ASSERT_EQ(highest.size(), 11U);
  EXPECT_EQ(highest[9], "false");
  EXPECT_FALSE(highest[6].empty());
  const std::vector<std::string> total = year_row(table, "ISS 01", "rain_total");
  EXPECT_EQ(total.at(9), "false");
  EXPECT_NE(read("Tavrolin_2023.html").find("at least: " + highest[8] + " days missing"),
            std::string::npos);
}

TEST_F(HistoryRun, AYearInProgressRunsFromJanuaryToItsLastMonthOver) {
  write_months({2023, 12}, {2024, 6});
  const auto result = run({"--year", "2024"}, {2024, 6, 15, 10});
  ASSERT_EQ(result.status, kExitSuccess) << result.err;
  const std::string table = read("Tavrolin_2024.year.csv");
  EXPECT_NE(table.find(",2024-05,"), std::string::npos);
  EXPECT_EQ(table.find(",2024-06,"), std::string::npos);
  const std::vector<std::string> mean = year_row(table, "ISS 01", "temp_mean");
  EXPECT_EQ(mean.at(9), "true");
  EXPECT_NE(read("Tavrolin_2024.html").find("Year in progress, January to May"), std::string::npos);
}

TEST_F(HistoryRun, ABadExportEndsOnlyItsMonth) {
  write_months({2022, 12}, {2024, 1});
  write(2023, 3, with_cell(export_text(2023, 3), "10/03/2023 12:00", 1, "12,4x"));
  const auto result = run({"--year", "2023"});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_NE(result.err.find("Quarn_2023-03.txt:"), std::string::npos) << result.err;
  EXPECT_EQ(lines_of(result.err).size(), 1U) << result.err;
  const std::string table = read("Tavrolin_2023.year.csv");
  EXPECT_EQ(table.find(",2023-03,"), std::string::npos);
  EXPECT_NE(table.find(",2023-04,"), std::string::npos);
  EXPECT_EQ(year_row(table, "ISS 01", "temp_mean").at(9), "false");
  EXPECT_NE(read("Tavrolin_2023.html").find("March: its export could not be read"),
            std::string::npos);
}

TEST_F(HistoryRun, AFolderWithoutTheYearsExportsEndsWithOne) {
  write_months({2023, 1}, {2023, 2});
  const auto year = run({"--year", "2024"});
  EXPECT_EQ(year.status, kExitFailure);
  EXPECT_EQ(year.err, "tavrolin: " + folder_.folder() +
                          ": no export of 2024 (the logger's exports are Quarn_YYYY-MM.txt)\n");
  const auto records =
      folder_.run_with({"--dir=" + folder_.folder() + "/nowhere", "--records"}, kLater);
  EXPECT_EQ(records.status, kExitFailure);
  EXPECT_EQ(folder_.entries(),
            (std::vector<std::string>{"Quarn_2023-01.txt", "Quarn_2023-02.txt"}));
}

TEST_F(HistoryRun, TheRecordsFollowTheExportsAndACorrectionCorrectsThem) {
  write_months({2019, 12}, {2024, 12}, 3600);
  // A hot day that rises to 45.0 at 14:00 two degrees an hour, as the air does, not a spike: a
  // single reading that far from its neighbours would be flagged as an error, which no record
  // takes.
  const std::string july = export_text(2021, 7, 3600);
  std::string hot_july = july;
  for (int hour = 0; hour <= 23; ++hour) {
    const int tenths = 450 - 20 * std::abs(hour - 14);
    hot_july = with_cell(hot_july, "15/07/2021 " + two_digits(hour) + ":00", 1,
                         std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
  }
  // A single reading of 48.0 on the 20th is a spike, flagged as an error: it must not become one.
  write(2021, 7, with_cell(hot_july, "20/07/2021 14:00", 1, "48.0"));
  // The logger's rain cell is the total since the morning, read for the day during the night
  // after it.
  std::string october = export_text(2022, 10, 3600);
  for (int hour = 0; hour <= 8; ++hour) {
    october = with_cell(october, "11/10/2022 " + two_digits(hour) + ":00", 27, "150.0");
  }
  write(2022, 10, october);
  write_first_hours({2025, 1});
  const LocalClock new_year{2025, 1, 1, 10};
  const auto first = run({"--records"}, new_year);
  ASSERT_EQ(first.status, kExitSuccess) << first.err;
  const std::string records = read("Tavrolin_records.csv");
  const auto has = [](const std::string& table, const std::string& line) {
    return table.find("\r\n" + line + "\r\n") != std::string::npos;
  };
  EXPECT_TRUE(
      has(records,
          "ISS 01,1001,ISS,all,temp_max_highest,45.0,2021-07-15,14:00,2021-07-15T14:00+02:00,"
          "2019,2024,,0,"))
      << records.substr(0, 400);
  EXPECT_TRUE(
      has(records,
          "ISS 01,1001,ISS,07,temp_max_highest,45.0,2021-07-15,14:00,2021-07-15T14:00+02:00,"
          "2020,2024,,0,"));
  // The counter read 150.0 until 08:00 of the 11th: the 11th's rain ties the 10th's, named.
  EXPECT_TRUE(has(
      records, "ISS 01,1001,ISS,all,rain_wettest_day,150.0,2022-10-10,,,2019,2024,,1,2022-10-11"));
  EXPECT_NE(records.find("ISS 01,1001,ISS,all,month_wettest,"), std::string::npos);
  const std::size_t wettest = records.find("ISS 01,1001,ISS,all,month_wettest,");
  EXPECT_EQ(records.substr(records.find("\r\n", wettest) - 24, 24), ",2022-10,,,2019,2024,,0,");
  EXPECT_NE(read("Tavrolin_records.html").find("45.0"), std::string::npos);
  // The month's page names the records the book in place says it set.
  ASSERT_EQ(run({"--month=2021-07", "--report"}, new_year).status, kExitSuccess);
  EXPECT_NE(read("Tavrolin_2021-07.html")
                .find("<li>ISS 01: Highest maximum, all time: 45.0 °C, <span "
                      "class=\"date\">2021-07-15</span></li>"),
            std::string::npos);

  write(2021, 7, july);
  ASSERT_EQ(run({"--records"}, new_year).status, kExitSuccess);
  const std::string corrected = read("Tavrolin_records.csv");
  EXPECT_EQ(corrected.find("45.0,2021-07-15"), std::string::npos);
  EXPECT_NE(corrected.find("ISS 01,1001,ISS,all,temp_max_highest,"), std::string::npos);
}

// A month that cannot be computed whole is told on stderr and marked on the page, and the worst
// month gives the status: a month whose records stop early is incomplete; the station's first
// month, without the export before it, lacks day 1's minimum temperature only.
TEST_F(HistoryRun, AMonthNotComputedWholeIsToldMarkedAndGivesTheStatus) {
  struct Case {
    std::string name;
    YearMonth first_export;
    std::string june;  // the export of June 2023; empty: as generated
    int status;
    std::string err;  // its end; empty: nothing on stderr
    std::string on_page;
  };
  // June's logger stops at noon UTC on the 20th.
  samplegen::Options cut;
  cut.year = 2023;
  cut.month = 6;
  cut.interval_seconds = 1800;
  cut.stations = samplegen::station_mix(2, 1, 1);
  cut.end_utc = samplegen::month_start_utc(2023, 6) + (19 * 86400) + (12 * 3600);
  std::ostringstream cut_june;
  samplegen::write_export(cut_june, cut);
  const std::vector<Case> cases = {
      {"the month before the first is not there",
       {2023, 1},
       "",
       kExitSuccess,
       "",
       "January: Quarn_2022-12.txt is missing, day 1 has no minimum temperature"},
      {"a month's records stop early",
       {2022, 12},
       cut_june.str(),
       kExitIncomplete,
       ": the records end before day 20/06/2023 is complete\n",
       "June: its export ended early, on day 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& entry : folder_.entries()) {
      std::filesystem::remove(folder_.path_of(entry));
    }
    write_months(c.first_export, {2024, 1});
    if (!c.june.empty()) write(2023, 6, c.june);
    const auto result = run({"--year", "2023"});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(lines_of(result.err).size(), c.err.empty() ? 0U : 1U) << result.err;
    EXPECT_TRUE(result.err.ends_with(c.err)) << result.err;
    EXPECT_NE(read("Tavrolin_2023.html").find(c.on_page), std::string::npos);
  }
}

// On a terminal, a line made anew after each month tells how far the run is.
TEST_F(HistoryRun, TellsItsProgressOnATerminal) {
  struct TerminalErr : test::CapturedConsole {
    bool err_is_terminal() override { return true; }
  };
  write_months({2023, 1}, {2023, 2});
  write_first_hours({2023, 3});
  TerminalErr console;
  const RunInputs inputs{{"--dir=" + folder_.folder(), "--records"},
                         {2023, 3, 1, 10},
                         folder_.path_of("tavrolin").string()};
  ASSERT_EQ(tavrolin::run(inputs, console, operating_system()), kExitSuccess);
  EXPECT_EQ(console.err_text(),
            "\rtavrolin: 1 of 2 months, 2023-01\x1b[K\rtavrolin: 2 of 2 months, 2023-02\x1b[K\n");
  EXPECT_EQ(console.out_text(), "");
}

// Only the exports' own names count: a name of their length that is not one is passed over.
TEST_F(HistoryRun, RecordsTakeOnlyTheExportsOwnNames) {
  for (const std::string name : {"Quarn_2023-01.csv", "quarn_2023-01.txt", "Quarn_2023-13.txt",
                                 "Quarn_2023-1.txt", "Quarn_2023_01.txt"}) {
    write_file(folder_.path_of(name), export_text(2023, 1));
  }
  const auto result = run({"--records"});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.err, "tavrolin: " + folder_.folder() +
                            ": no export of a month that is over (the logger's exports are "
                            "Quarn_YYYY-MM.txt)\n");
  EXPECT_FALSE(std::filesystem::exists(folder_.path_of("Tavrolin_records.csv")));
}

// A folder given with its slash names the same files; a folder that cannot be listed ends the
// run, naming it, before anything is written.
TEST_F(HistoryRun, AFolderThatCannotBeListedEndsTheRun) {
  write_months({2023, 1}, {2023, 1});
  write_first_hours({2023, 2});
  const LocalClock first_of_february{2023, 2, 1, 10};
  const auto slashed = folder_.run_with(
      {"--dir=" + folder_.folder() + "/", "--records", "--verbose"}, first_of_february);
  ASSERT_EQ(slashed.status, kExitSuccess) << slashed.err;
  EXPECT_EQ(slashed.out, "wrote " + folder_.path_of("Tavrolin_records.csv").string() + "\nwrote " +
                             folder_.path_of("Tavrolin_records.html").string() + "\n");
  struct Case {
    test::Call call;
    int error;
    std::string message;
  };
  for (const Case& c : {Case{test::Call::Opendir, EACCES, "Permission denied"},
                        Case{test::Call::Readdir, EIO, "Input/output error"}}) {
    SCOPED_TRACE(c.message);
    std::filesystem::remove(folder_.path_of("Tavrolin_records.csv"));
    std::filesystem::remove(folder_.path_of("Tavrolin_records.html"));
    std::filesystem::remove(folder_.path_of("index.html"));
    test::FaultyCalls calls;
    calls.fail(c.call, 1, c.error);
    const auto result =
        folder_.run_with({"--dir=" + folder_.folder(), "--records"}, first_of_february, calls);
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err, "tavrolin: " + folder_.folder() + "/: " + c.message + "\n");
    EXPECT_EQ(calls.failed(), 1);
    EXPECT_EQ(folder_.entries(),
              (std::vector<std::string>{"Quarn_2023-01.txt", "Quarn_2023-02.txt"}));
  }
}

// 2020 to 2022, records every hour: March 2021's export removed, September 2021's ending at noon
// UTC on the 4th, a hot 15 April 2021; January 2023's first hours close December 2022.
class HistoryVerdicts : public HistoryRun {
 protected:
  void SetUp() override {
    write_months({2020, 1}, {2022, 12}, 3600);
    std::filesystem::remove(folder_.path_of(test::RunFolder::export_name(2021, 3)));
    folder_.write_export(2021, 9, 3600,
                         samplegen::month_start_utc(2021, 9) + 3 * 86400 + 12 * 3600);
    std::string april = export_text(2021, 4, 3600);
    for (int hour = 0; hour <= 23; ++hour) {
      const int tenths = 310 - 20 * std::abs(hour - 14);
      april = with_cell(april, "15/04/2021 " + two_digits(hour) + ":00", 1,
                        std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
    }
    write(2021, 4, april);
    write_first_hours({2023, 1});
  }
  // The month's row of the figure in the year table.
  static std::vector<std::string> month_row(const std::string& table, std::string_view month,
                                            std::string_view figure) {
    for (const std::string& line : lines_of(table)) {
      std::vector<std::string> f = fields_of(line);
      if (f[0] == "ISS 01" && f[3] == month && f[4] == figure) return f;
    }
    return {};
  }
  std::string export_path(int year, int month) const {
    return folder_.path_of(test::RunFolder::export_name(year, month)).string();
  }

  const LocalClock new_year_{2023, 1, 1, 10};
};

// Each month of the year is judged on its calendar month: a missing export leaves out its own
// month, the month after it lacking day 1's minimum temperature and the month before it its last
// day; the days a month never summarised are missing days of every figure and of the year's.
TEST_F(HistoryVerdicts, TheYearTableCountsEveryDayNeverSummarisedAsMissing) {
  const std::string err =
      export_path(2021, 2) + ": the records end before day 28/02/2021 is complete\n" +
      export_path(2021, 9) + ": the records end before day 04/09/2021 is complete\n";
  const auto year = run({"--year", "2021"}, new_year_);
  EXPECT_EQ(year.status, kExitIncomplete);
  EXPECT_EQ(year.err, err);
  const std::string table = read("Tavrolin_2021.year.csv");
  EXPECT_EQ(table.find(",2021-03,"), std::string::npos);
  const std::vector<std::string> april_tn = month_row(table, "2021-04", "temp_min_mean");
  ASSERT_EQ(april_tn.size(), 11U);
  EXPECT_EQ(april_tn[8] + "," + april_tn[9], "1,true");
  EXPECT_EQ(month_row(table, "2021-04", "rain_total").at(8), "0");
  const std::vector<std::string> september = month_row(table, "2021-09", "rain_total");
  ASSERT_EQ(september.size(), 11U);
  EXPECT_EQ(september[8] + "," + september[9], "27,false");
  EXPECT_EQ(month_row(table, "2021-09", "temp_mean").at(9), "false");
  EXPECT_NE(read("Tavrolin_2021.html")
                .find("(February: Quarn_2021-03.txt is missing, day 28 is not complete; March: "
                      "no export; April: Quarn_2021-03.txt is missing, day 1 has no minimum "
                      "temperature; September: its export ended early, on day 4)"),
            std::string::npos);

  // The folder starts in January 2020: January lacks day 1's minimum, and nothing else.
  const auto first = run({"--year", "2020"}, new_year_);
  EXPECT_EQ(first.status, kExitSuccess) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(month_row(read("Tavrolin_2020.year.csv"), "2020-01", "temp_min_mean").at(8), "1");
}

// December needs January's export for its 31st: without it the month is not whole, and the
// year's totals and counts are not valid; an earlier year's month cut short, read only for the
// averages, says nothing of this year.
TEST_F(HistoryVerdicts, ADecemberWithoutJanuaryIsNotWhole) {
  const auto whole = run({"--year", "2022"}, new_year_);
  EXPECT_EQ(whole.status, kExitSuccess) << whole.err;
  EXPECT_EQ(whole.err, "");
  EXPECT_EQ(year_row(read("Tavrolin_2022.year.csv"), "ISS 01", "rain_days_1mm").at(9), "true");

  std::filesystem::remove(export_path(2023, 1));
  const auto lacking = run({"--year", "2022"}, new_year_);
  EXPECT_EQ(lacking.status, kExitIncomplete);
  EXPECT_EQ(lacking.err,
            export_path(2022, 12) + ": the records end before day 31/12/2022 is complete\n");
  const std::string table = read("Tavrolin_2022.year.csv");
  const std::vector<std::string> degree_days = month_row(table, "2022-12", "heating_degree_days");
  ASSERT_EQ(degree_days.size(), 11U);
  EXPECT_EQ(degree_days[8] + "," + degree_days[9], "1,false");
  for (const std::string_view figure : {"rain_days_1mm", "heating_degree_days", "rain_total"}) {
    EXPECT_EQ(year_row(table, "ISS 01", figure).at(9), "false") << figure;
  }
  EXPECT_NE(read("Tavrolin_2022.html")
                .find("December: Quarn_2023-01.txt is missing, day 31 is not complete"),
            std::string::npos);
}

// The records take April 2021 without March's export; September 2021, cut short, gives the days
// it has but no month's record.
TEST_F(HistoryVerdicts, AMonthNotWholeSetsNoMonthsRecord) {
  const auto result = run({"--records"}, new_year_);
  EXPECT_EQ(result.status, kExitIncomplete);
  EXPECT_EQ(result.err,
            export_path(2021, 2) + ": the records end before day 28/02/2021 is complete\n" +
                export_path(2021, 9) + ": the records end before day 04/09/2021 is complete\n");
  const std::string records = read("Tavrolin_records.csv");
  EXPECT_NE(records.find("\r\nISS 01,1001,ISS,04,temp_max_highest,31.0,2021-04-15,14:00,"
                         "2021-04-15T14:00+02:00,2020,2022,,0,"
                         "\r\n"),
            std::string::npos);
  int month_records = 0;
  for (const std::string& line : lines_of(records)) {
    const std::vector<std::string> f = fields_of(line);
    if (f[0] != "ISS 01" || !f[4].starts_with("month_")) continue;
    ++month_records;
    EXPECT_NE(f[6], "2021-09") << line;
  }
  EXPECT_EQ(month_records, 4 * 13);
}

// The month page's averages take April 2021, without March's export, and leave out September
// 2021, cut short: April has two years, September one, which makes no average.
TEST_F(HistoryVerdicts, TheAveragesTakeEveryMonthThatHasItsDays) {
  const auto april = run({"--month", "2022-04", "--report"}, new_year_);
  EXPECT_EQ(april.status, kExitSuccess) << april.err;
  EXPECT_NE(read("Tavrolin_2022-04.html").find("station average, 2 years (2020\u20132021)"),
            std::string::npos);
  const auto september = run({"--month", "2022-09", "--report"}, new_year_);
  EXPECT_EQ(september.status, kExitSuccess) << september.err;
  EXPECT_EQ(september.err, "");
  EXPECT_EQ(read("Tavrolin_2022-09.html").find("class=\"averages\""), std::string::npos);
}

// A folder in place of January's export: --year and --records end as a run of December does,
// naming it; a table in place that holds December whole is kept.
TEST_F(HistoryVerdicts, AFolderInPlaceOfTheNextExportIsNamedAndKeepsTheTableInPlace) {
  ASSERT_EQ(run({"--year", "2022"}, new_year_).status, kExitSuccess);
  ASSERT_EQ(run({"--records"}, new_year_).status, kExitIncomplete);
  const std::string year_table = read("Tavrolin_2022.year.csv");
  const std::string year_page = read("Tavrolin_2022.html");
  const std::string records = read("Tavrolin_records.csv");
  std::filesystem::remove(export_path(2023, 1));
  std::filesystem::create_directory(export_path(2023, 1));
  // A folder in place of an export is no export: every mode ends 1 naming it.
  const std::string lacking = export_path(2023, 1) + ": not a regular file: a folder\n";
  const auto month = run({"--month", "2022-12"}, new_year_);
  EXPECT_EQ(month.status, kExitFailure);
  EXPECT_EQ(month.err, lacking);

  const auto year = run({"--year", "2022"}, new_year_);
  EXPECT_EQ(year.status, kExitFailure);
  EXPECT_EQ(year.err, lacking + folder_.path_of("Tavrolin_2022.year.csv").string() +
                          ": kept, it holds 2022-12, which this run could not read\n");
  EXPECT_EQ(read("Tavrolin_2022.year.csv"), year_table);
  EXPECT_EQ(read("Tavrolin_2022.html"), year_page);
  const auto kept_records = run({"--records"}, new_year_);
  EXPECT_EQ(kept_records.status, kExitFailure);
  EXPECT_TRUE(
      kept_records.err.ends_with(lacking + folder_.path_of("Tavrolin_records.csv").string() +
                                 ": kept, it holds 2022-12, which this run could not read\n"))
      << kept_records.err;
  EXPECT_EQ(read("Tavrolin_records.csv"), records);

  // Without a table in place the year is written, December, which could not be read, without
  // figures.
  std::filesystem::remove(folder_.path_of("Tavrolin_2022.year.csv"));
  EXPECT_EQ(run({"--year", "2022"}, new_year_).err, lacking);
  EXPECT_TRUE(month_row(read("Tavrolin_2022.year.csv"), "2022-12", "heating_degree_days").empty());
  EXPECT_FALSE(month_row(read("Tavrolin_2022.year.csv"), "2022-11", "heating_degree_days").empty());
}

}  // namespace
}  // namespace tavrolin
