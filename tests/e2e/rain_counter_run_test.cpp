// The whole run in process on a month whose rain counter jumps by 300 mm in one minute: the
// summary keeps the logger's readings, and the report's rain, its figures and its tables are
// those of the same month without the jump, the day marked.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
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

// The export with ISS 01's counter 300 mm higher from a reading where it stood still, a wet day
// of March, to the logger's restart at the end of that rain day: the jump is then no rain lost.
std::string with_jump(const std::string& text) {
  std::vector<std::string> lines = cut(text, '\n');
  double before = -1;
  bool jumped = false;
  for (std::string& line : lines) {
    const bool of_days_2_to_9 =
        line.size() > 2 && line[2] == '/' && line[0] == '0' && line[1] >= '2';
    if (!of_days_2_to_9) continue;
    std::vector<std::string> cells = cut(line, ';');
    const double rain = std::stod(cells[kRainCell]);
    if (jumped && rain < before) break;  // the restart
    if (!jumped && rain == before && rain > 1.0) jumped = true;
    before = rain;
    if (!jumped) continue;
    cells[kRainCell] = decimal(rain + 300);
    line = joined(cells, ';');
  }
  EXPECT_TRUE(jumped);
  return joined(lines, '\n');
}

struct Outputs {
  std::string summary;
  std::vector<std::string> tidy, month;
};

class RainCounterRun : public ::testing::Test {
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

TEST_F(RainCounterRun, TheReportCountsTheRainAroundAJumpAndTheSummaryKeepsTheLoggersReadings) {
  const Outputs clean = report_run();
  const std::string march = file("Quarn_2024-03.txt");
  test::write_file(folder_.path_of("Quarn_2024-03.txt"), with_jump(march));
  ASSERT_EQ(folder_.run_at(kMidMarch).status, kExitSuccess);
  const std::string summary = file("Tavrolin_2024-03.csv");
  const Outputs jumped = report_run();

  // The summary is the logger's record: the jump is in it, and the report changes none of it.
  EXPECT_NE(summary, clean.summary);
  EXPECT_EQ(jumped.summary, summary);

  // One daily value differs: the day of the jump's rain, as much as without it, suspect, with
  // the summary's reading beside it.
  ASSERT_EQ(jumped.tidy.size(), clean.tidy.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < clean.tidy.size(); ++i) {
    if (jumped.tidy[i] == clean.tidy[i]) continue;
    ++differing;
    const std::vector<std::string> was = cut(clean.tidy[i], ',');
    const std::vector<std::string> is = cut(jumped.tidy[i], ',');
    SCOPED_TRACE(jumped.tidy[i]);
    ASSERT_EQ(is.size(), 11U);
    EXPECT_EQ(is[1], "ISS 01");
    EXPECT_EQ(is[4], "rain");
    EXPECT_EQ(is[5], was[5]);
    EXPECT_EQ(is[8], "suspect");
    EXPECT_EQ(is[10], decimal(std::stod(was[5]) + 300));
    EXPECT_NE(summary.find(is[10]), std::string::npos);
  }
  EXPECT_EQ(differing, 1U);

  // The month's figures are those of the month without the jump: its total and wettest day too;
  // only the flags of the figures the day counts for say so.
  ASSERT_EQ(jumped.month.size(), clean.month.size());
  std::size_t total_rows = 0;
  for (std::size_t i = 0; i < clean.month.size(); ++i) {
    std::vector<std::string> was = cut(clean.month[i], ',');
    std::vector<std::string> is = cut(jumped.month[i], ',');
    ASSERT_EQ(is.size(), was.size());
    if (is[0] == "ISS 01" && is[3] == "rain_total") {
      ++total_rows;
      EXPECT_EQ(is[9], "suspect");
    }
    is.back() = was.back() = "";
    EXPECT_EQ(joined(is, ','), joined(was, ',')) << clean.month[i];
  }
  EXPECT_EQ(total_rows, 1U);
}

}  // namespace
}  // namespace tavrolin
