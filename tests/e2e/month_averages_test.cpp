// The station's own averages on the month's page, in process on generated exports: from two
// earlier years of the same calendar month on, each average and departure is the one worked out
// here from those years' own --month --report tables, over their valid figures only; with fewer,
// nothing shows. Whatever the earlier years' exports hold, the month's own run keeps every other
// byte it writes, its console and its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_in_process.hpp"
#include "support/export_text.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

using test::fields_of;
using test::read_file;
using test::write_file;

constexpr int kYear = 2024;
constexpr int kMonth = 3;
constexpr int kInterval = 1800;
constexpr std::string_view kMonthArgument = "2024-03";

// The averaged figures of the month table, as the page names their rows.
const std::vector<std::string> kAveraged = {"temp_min_mean", "temp_max_mean", "temp_mean",
                                            "rain_total", "rain_days_1mm"};

// A table value in tenths: "-2.1" is -21, a count "7" is 70.
long long tenths_of(const std::string& value) {
  const std::size_t point = value.find('.');
  if (point == std::string::npos) return std::stoll(value) * 10;
  const long long whole = std::stoll(value.substr(0, point)) * 10;
  const long long tenth = value[point + 1] - '0';
  return value.starts_with('-') ? whole - tenth : whole + tenth;
}

std::string tenths_text(long long tenths) {
  const long long magnitude = std::llabs(tenths);
  return std::string(tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
         std::to_string(magnitude % 10);
}

// What the page should say of one figure: its average over the years that had it valid, the
// years, and the month's departure from it.
struct Expected {
  std::string average;
  std::string label;
  std::string departure;
};

Expected expected_of(const std::string& figure, const std::string& value,
                     const std::map<int, std::string>& by_year) {
  long long sum = 0;
  for (const auto& [year, v] : by_year) sum += tenths_of(v);
  const auto years = static_cast<long long>(by_year.size());
  const long long average = (sum < 0 ? -1 : 1) * ((2 * std::llabs(sum) + years) / (2 * years));
  Expected e;
  e.average = tenths_text(average);
  e.label = "station average, " + std::to_string(years) + " years (" +
            std::to_string(by_year.begin()->first) + "\u2013" +
            std::to_string(by_year.rbegin()->first) + ")";
  const long long difference = tenths_of(value) - average;
  const std::string sign = difference > 0 ? "+" : "";
  if (figure == "rain_total") {
    e.departure = std::to_string(std::llround(100.0 * static_cast<double>(tenths_of(value)) /
                                              static_cast<double>(average))) +
                  " % of the average";
  } else if (figure == "rain_days_1mm") {
    e.departure = sign + tenths_text(difference) + " days";
  } else {
    e.departure = sign + tenths_text(difference) + " \u00b0C";
  }
  return e;
}

// One row of a month table: the station's name, the figure, its value and whether it is valid.
struct TableRow {
  std::string station;
  std::string figure;
  std::string value;
  bool valid;
};

std::vector<TableRow> month_table_rows(const std::string& table) {
  std::vector<TableRow> rows;
  std::istringstream in(table);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> f = fields_of(line);
    rows.push_back({f.at(0), f.at(3), f.at(4), f.at(8) == "true"});
  }
  return rows;
}

// The averages' row of `figure` in the page's section of `station`; empty when there is none.
std::string averages_row(const std::string& page, const std::string& station,
                         const std::string& figure) {
  const std::size_t section = page.find("<h2>" + station + " <small>");
  if (section == std::string::npos) return {};
  const std::size_t end = page.find("</section>", section);
  const std::size_t table = page.find("<table class=\"averages\">", section);
  if (table == std::string::npos || table > end) return {};
  const std::size_t row = page.find("<tr data-figure=\"" + figure + "\"", table);
  if (row == std::string::npos || row > end) return {};
  return page.substr(row, page.find("</tr>", row) - row);
}

// Every table of averages on the page.
std::vector<std::string> averages_tables(const std::string& page) {
  std::vector<std::string> tables;
  for (std::size_t at = page.find("<table class=\"averages\">"); at != std::string::npos;
       at = page.find("<table class=\"averages\">", at + 1)) {
    tables.push_back(page.substr(at, page.find("</table>", at) - at));
  }
  return tables;
}

// What a month's run leaves: its console, its status and the bytes of every file it writes.
struct MonthRun {
  int status = -1;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // by name
};

class MonthAverages : public ::testing::Test {
 protected:
  static std::string export_text(int year, int month) {
    return test::RunFolder::export_text(year, month, kInterval);
  }
  void write(const test::RunFolder& folder, int year, int month, const std::string& text) const {
    write_file(folder.path_of(test::RunFolder::export_name(year, month)), text);
  }
  // The month's exports, the one before it and the one after it, of `year`.
  void write_year(const test::RunFolder& folder, int year) const {
    for (const int month : {kMonth - 1, kMonth, kMonth + 1}) {
      write(folder, year, month, export_text(year, month));
    }
  }
  static test::InProcessResult run_month(const test::RunFolder& folder, const std::string& month) {
    return folder.run_with({"--dir=" + folder.folder(), "--month", month, "--report"},
                           {2030, 1, 1, 10});
  }
  static MonthRun month_run(const test::RunFolder& folder) {
    const test::InProcessResult result = run_month(folder, std::string(kMonthArgument));
    MonthRun run{result.status, result.out, result.err, {}};
    for (const std::string& name : folder.entries()) {
      if (name.starts_with("Tavrolin_" + std::string(kMonthArgument))) {
        run.files[name] = read_file(folder.path_of(name));
      }
    }
    return run;
  }

  // The run of the month with no earlier year in its folder, its own export `month_export` when
  // that is not empty.
  MonthRun alone(const std::string& month_export = {}) const {
    test::RunFolder folder;
    write_year(folder, kYear);
    if (!month_export.empty()) write(folder, kYear, kMonth, month_export);
    return month_run(folder);
  }
};

const std::string kPage = "Tavrolin_2024-03.html";

TEST_F(MonthAverages, AreThoseOfTheEarlierYearsValidFiguresAndChangeNothingElse) {
  const MonthRun without = alone();
  ASSERT_EQ(without.status, kExitSuccess) << without.err;
  ASSERT_EQ(without.files.size(), 6U);
  EXPECT_EQ(without.files.at(kPage).find("class=\"averages\""), std::string::npos);

  // Days 10 to 16 left out: the means of 2022 are not valid, nor its totals.
  const std::string outage_2022 = test::without_days(export_text(2022, kMonth), 10, 16);
  const std::string bad_2022 =
      test::with_cell(export_text(2022, kMonth), "10/03/2022 12:00", 1, "12,4x");
  // Ending on the 12th: the days it has give valid means, which do not stand for the month.
  const std::string cut_2022 = test::RunFolder::export_text(
      2022, kMonth, kInterval, samplegen::month_start_utc(2022, kMonth) + 11 * 86400);
  // The month itself missing days 10 to 16: its means and totals are not valid and show no
  // departure.
  const std::string outage_2024 = test::without_days(export_text(kYear, kMonth), 10, 16);

  struct Case {
    std::string name;
    std::vector<int> earlier_years;
    std::string export_of_2022;  // in place of the generated one when not empty
    int years_of_the_means;      // how many years the temperatures' averages are over
    std::string export_of_2024;  // the month's own, in place of the generated one when not empty
  };
  for (const Case& c : {
           Case{"three earlier years", {2021, 2022, 2023}, "", 3, ""},
           Case{"one earlier year", {2023}, "", 0, ""},
           Case{"an earlier month not valid", {2021, 2022, 2023}, outage_2022, 2, ""},
           Case{"a bad earlier export", {2021, 2022, 2023}, bad_2022, 2, ""},
           Case{"an earlier export cut short", {2021, 2022, 2023}, cut_2022, 2, ""},
           Case{"the month not valid", {2021, 2022, 2023}, "", 3, outage_2024},
       }) {
    SCOPED_TRACE(c.name);
    const MonthRun own = c.export_of_2024.empty() ? MonthRun{} : alone(c.export_of_2024);
    const MonthRun& without_averages = c.export_of_2024.empty() ? without : own;
    test::RunFolder folder;
    for (const int year : c.earlier_years) write_year(folder, year);
    if (!c.export_of_2022.empty()) write(folder, 2022, kMonth, c.export_of_2022);
    // Each earlier year's own month, as its --month --report gives it, by station and figure:
    // the valid figures of a month its run summarised whole.
    std::map<std::pair<std::string, std::string>, std::map<int, std::string>> valid;
    for (const int year : c.earlier_years) {
      const std::string month = std::to_string(year) + "-03";
      if (run_month(folder, month).status != kExitSuccess) continue;
      const std::string table = read_file(folder.path_of("Tavrolin_" + month + ".month.csv"));
      for (const TableRow& row : month_table_rows(table)) {
        if (row.valid) valid[{row.station, row.figure}][year] = row.value;
      }
    }
    write_year(folder, kYear);
    if (!c.export_of_2024.empty()) write(folder, kYear, kMonth, c.export_of_2024);

    const MonthRun with = month_run(folder);
    EXPECT_EQ(with.status, without_averages.status);
    EXPECT_EQ(with.out, without_averages.out);
    EXPECT_EQ(with.err, without_averages.err);
    ASSERT_EQ(with.files.size(), without_averages.files.size());
    for (const auto& [name, bytes] : without_averages.files) {
      if (name == kPage && c.years_of_the_means != 0) continue;
      EXPECT_EQ(with.files.at(name), bytes) << name;
    }
    const std::string& page = with.files.at(kPage);
    const std::vector<std::string> tables = averages_tables(page);
    EXPECT_EQ(tables.size(), c.years_of_the_means == 0 ? 0U : 2U);
    for (const std::string& table : tables) EXPECT_EQ(table.find("normal"), std::string::npos);
    if (c.years_of_the_means == 0) continue;

    int rows_shown = 0;
    int rows_not_valid = 0;
    for (const TableRow& row : month_table_rows(with.files.at("Tavrolin_2024-03.month.csv"))) {
      const std::string shown = averages_row(page, row.station, row.figure);
      const auto earlier = valid.find({row.station, row.figure});
      const bool averaged = std::ranges::find(kAveraged, row.figure) != kAveraged.end();
      SCOPED_TRACE(row.station + " " + row.figure);
      if (!averaged || earlier == valid.end() || earlier->second.size() < 2) {
        EXPECT_EQ(shown, "");
        continue;
      }
      const Expected e = expected_of(row.figure, row.value, earlier->second);
      // A value that is not valid keeps its row, marked, and shows no departure.
      const std::string departure = row.valid ? e.departure : "not valid";
      EXPECT_EQ(shown.find("class=\"invalid\"") != std::string::npos, !row.valid) << shown;
      rows_not_valid += row.valid ? 0 : 1;
      EXPECT_NE(shown.find("<td class=\"number\">" + row.value + "</td><td class=\"number\">" +
                           e.average + "</td><td>" + e.label + "</td><td class=\"number\">" +
                           departure + "</td>"),
                std::string::npos)
          << shown;
      if (row.figure == "temp_mean") {
        EXPECT_EQ(e.label, "station average, " + std::to_string(c.years_of_the_means) +
                               " years (2021\u20132023)");
      }
      ++rows_shown;
    }
    // Every averaged figure of both ISS stations: a year that does not count for one leaves two.
    EXPECT_EQ(rows_shown, 2 * 5);
    if (!c.export_of_2024.empty()) {
      EXPECT_GT(rows_not_valid, 0);
    }
  }
}

}  // namespace
}  // namespace tavrolin
