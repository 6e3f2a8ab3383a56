// The whole run in process on one-minute records whose rain counter jumps by 300 mm in a minute
// or is reset: the summary keeps the logger's readings, and the report's rain, its figures and
// its tables are those of the same month without the fault, the day marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_in_process.hpp"
#include "export/station_table.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

using test::read_file;

const LocalClock kMidMarch{2024, 3, 15, 10};
constexpr int kOneMinute = 60;
// The rain counter of ISS 01.
constexpr std::size_t kRainCell = 1 + kRainOffset;

// The pieces between each `at`, empty ones kept.
std::vector<std::string> cut(const std::string& text, char at) {
  std::vector<std::string> pieces(1);
  for (const char c : text) {
    if (c == at) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

// The lines of a table without their CR LF.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines = cut(text, '\n');
  for (std::string& line : lines) {
    if (line.ends_with('\r')) line.pop_back();
  }
  return lines;
}

std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string joined(const std::vector<std::string>& pieces, char with) {
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    text += (i > 0 ? std::string(1, with) : "") + pieces[i];
  return text;
}

// Whether one of the summary's cells, its padding left out, is `text`.
bool shows_cell(const std::string& summary, const std::string& text) {
  return std::ranges::any_of(cut(summary, ';'), [&](std::string cell) {
    std::erase(cell, ' ');
    return cell == text;
  });
}

// A fault of ISS 01's counter: its reading from the fault on, given the reading where the
// fault came and the number of readings since.
using Fault = double (*)(double rain, double at_fault, int since);

// The export with the fault planted from a reading where the counter stood still, on a wet day of
// March, to the logger's restart at the end of that rain day: no rain is then lost with it.
std::string with_fault(const std::string& text, Fault fault) {
  std::vector<std::string> lines = cut(text, '\n');
  double before = -1;
  int since = -1;
  double at_fault = 0;
  for (std::string& line : lines) {
    const bool of_days_2_to_9 =
        line.size() > 2 && line[2] == '/' && line[0] == '0' && line[1] >= '2';
    if (!of_days_2_to_9) continue;
    std::vector<std::string> cells = cut(line, ';');
    const double rain = std::stod(cells[kRainCell]);
    if (since >= 0 && rain < before) break;  // the restart
    if (since < 0 && rain == before && rain > 1.0) at_fault = rain;
    if (since >= 0 || at_fault > 0) ++since;
    before = rain;
    if (since < 0) continue;
    cells[kRainCell] = decimal(fault(rain, at_fault, since));
    line = joined(cells, ';');
  }
  EXPECT_GE(since, 0);
  return joined(lines, '\n');
}

struct PlantedFault {
  std::string name;
  Fault fault;
  bool followed;
};

struct Outputs {
  std::string summary;
  std::vector<std::string> tidy, month;
};

void PrintTo(const PlantedFault& planted, std::ostream* os) {
  *os << planted.name;
}

class RainCounterRun : public ::testing::TestWithParam<PlantedFault> {
 protected:
  void SetUp() override {
    folder_.write_export(2024, 2, kOneMinute);
    folder_.write_export(2024, 3, kOneMinute);
  }
  std::string file(const std::string& name) const {
    return read_file(folder_.path_of(name).string());
  }
  Outputs report_run() const {
    const auto result = folder_.run_with({"--report"}, kMidMarch);
    EXPECT_EQ(result.status, kExitSuccess) << result.err;
    return {file("Tavrolin_2024-03.csv"), lines_of(file("Tavrolin_2024-03.tidy.csv")),
            lines_of(file("Tavrolin_2024-03.month.csv"))};
  }

  test::RunFolder folder_;
};

TEST_P(RainCounterRun, TheReportCountsTheRainAroundTheFaultAndTheSummaryKeepsTheLoggersReadings) {
  const PlantedFault& planted = GetParam();
  const Outputs clean = report_run();
  const std::string march = file("Quarn_2024-03.txt");
  test::write_file(folder_.path_of("Quarn_2024-03.txt"), with_fault(march, planted.fault));
  ASSERT_EQ(folder_.run_at(kMidMarch).status, kExitSuccess);
  const std::string summary = file("Tavrolin_2024-03.csv");
  const Outputs faulty = report_run();

  // The summary is the logger's record: the fault is in it, and the report changes none of it.
  EXPECT_NE(summary, clean.summary);
  EXPECT_EQ(faulty.summary, summary);

  // One daily value differs: the rain of the fault's day, suspect, as much as without the fault
  // or missing when the counter could not be followed, with the summary's reading beside it.
  ASSERT_EQ(faulty.tidy.size(), clean.tidy.size());
  std::size_t differing = 0;
  double day_rain = 0;
  for (std::size_t i = 0; i < clean.tidy.size(); ++i) {
    if (faulty.tidy[i] == clean.tidy[i]) continue;
    ++differing;
    const std::vector<std::string> was = cut(clean.tidy[i], ',');
    const std::vector<std::string> is = cut(faulty.tidy[i], ',');
    SCOPED_TRACE(faulty.tidy[i]);
    ASSERT_EQ(is.size(), 12U);
    EXPECT_EQ(is[1], "ISS 01");
    EXPECT_EQ(is[4], "rain");
    EXPECT_EQ(is[5], planted.followed ? was[5] : "");
    EXPECT_EQ(is[8], "suspect");
    EXPECT_NE(is[10], "");
    EXPECT_TRUE(shows_cell(summary, is[10]));
    day_rain = std::stod(was[5]);
  }
  EXPECT_EQ(differing, 1U);

  // The month's figures are those of the month without the fault, its total and wettest day too,
  // only the flags of the figures the day counts for saying so; without the day's rain, the
  // total misses it.
  ASSERT_EQ(faulty.month.size(), clean.month.size());
  std::size_t total_rows = 0;
  for (std::size_t i = 0; i < clean.month.size(); ++i) {
    std::vector<std::string> was = cut(clean.month[i], ',');
    std::vector<std::string> is = cut(faulty.month[i], ',');
    ASSERT_EQ(is.size(), was.size());
    if (is[0] == "ISS 01" && is[3] == "rain_total") {
      ++total_rows;
      if (!planted.followed) {
        EXPECT_NEAR(std::stod(is[4]), std::stod(was[4]) - day_rain, 1e-9);
        EXPECT_EQ(std::stoi(is[7]), std::stoi(was[7]) + 1);
        continue;
      }
      EXPECT_EQ(is[9], "suspect");
    }
    if (!planted.followed) continue;
    is.back() = was.back() = "";
    EXPECT_EQ(joined(is, ','), joined(was, ',')) << clean.month[i];
  }
  EXPECT_EQ(total_rows, 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RainCounterRun,
    testing::Values(PlantedFault{"AJumpOf300mmInAMinute",
                                 [](double rain, double, int) { return rain + 300; }, true},
                    PlantedFault{"AReset",
                                 [](double rain, double at_fault, int) { return rain - at_fault; },
                                 true},
                    // A jump of 300 mm at each of four readings in a row.
                    PlantedFault{"MoreJumpsThanFollowed",
                                 [](double rain, double, int since) {
                                   return rain + 300.0 * std::min(since + 1, 4);
                                 },
                                 false}),
    [](const testing::TestParamInfo<PlantedFault>& info) { return info.param.name; });

}  // namespace
}  // namespace tavrolin
