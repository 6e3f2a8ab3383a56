// A month's summary only ever grows: a run whose exports end early leaves a summary in place that
// holds more days, and --catch-up completes the month before when its summary lacks days, as
// --month would. In process on generated exports, and the real executable under a faked clock
// on the morning after a missed 1st.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/installed.hpp"
#include "e2e/run_in_process.hpp"
#include "support/faulty_calls.hpp"
#include "support/files.hpp"
#include "support/sample_exports.hpp"

namespace tavrolin {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

const LocalClock kFirstOfApril{2024, 4, 1, 10};  // the whole of March
const LocalClock kMidMarch{2024, 3, 15, 10};     // March up to the 14th
const LocalClock kSecondOfApril{2024, 4, 2, 9};  // April's 1st, March's summary maybe unfinished
const std::string kMarch = "Tavrolin_2024-03.csv";
const std::string kApril = "Tavrolin_2024-04.csv";

// A summary of `days` day lines that no run would write, so that whether it was replaced shows.
std::string summary_of_days(int days) {
  std::string text;
  for (int line = 1; line <= 6; ++line) text += "header " + std::to_string(line) + "\r\n";
  for (int day = 1; day <= days; ++day) text += "day " + std::to_string(day) + "\r\n";
  return text;
}

// The instant up to which an export of 2024 holds records: noon of `day` of `month`, so that
// the days before it are closed and it is not.
std::int64_t noon_of(int month, int day) {
  return samplegen::month_start_utc(2024, month) + (day - 1) * 86400 + 12 * 3600;
}

class MonthCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const int month : {2, 3, 4}) folder_.write_export(2024, month);
  }
  std::string path(const std::string& name) const { return folder_.path_of(name).string(); }
  std::string read(const std::string& name) const { return read_file(folder_.path_of(name)); }
  std::string export_path(int month) const {
    return path(test::RunFolder::export_name(2024, month));
  }

  test::RunFolder folder_;
};

// ---------------------------------------------------------------------------------------------
// No summary replaced by a lesser one

TEST_F(MonthCompletion, AnIncompleteRunKeepsASummaryInPlaceThatHoldsMoreDays) {
  ASSERT_EQ(folder_.run_at(kFirstOfApril).status, kExitSuccess);
  const std::string complete = read(kMarch);
  const struct {
    const char* name;
    std::string in_place;
    int cut_day;       // the March export ends at noon of that day
    std::string kept;  // the line after the cause when kept; empty when replaced
  } cases[] = {
      {"a complete summary, 28 days", complete, 29, "it holds days 1-31 and this run only 1-28"},
      {"a complete summary, one day", complete, 2, "it holds days 1-31 and this run only day 1"},
      {"a complete summary, no day", complete, 1, "it holds days 1-31 and this run none"},
      {"one day, no day", summary_of_days(1), 1, "it holds day 1 and this run none"},
      {"as many days", summary_of_days(28), 29, ""},
      {"fewer days", summary_of_days(27), 29, ""},
      {"a file that is no summary", "an earlier summary\r\n", 29, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.write_export(2024, 3, 600, noon_of(3, c.cut_day));
    fs::remove(path(kMarch));
    const auto fresh = folder_.run_at(kFirstOfApril);
    ASSERT_EQ(fresh.status, kExitIncomplete);
    const std::string cause = export_path(3) + ": the records end before day " +
                              (c.cut_day < 10 ? "0" : "") + std::to_string(c.cut_day) +
                              "/03/2024 is complete";
    ASSERT_EQ(fresh.err, cause + "; the summary holds the days before it only\n");
    const std::string written = read(kMarch);
    write_file(path(kMarch), c.in_place);
    const std::vector<std::string> entries = folder_.entries();

    const auto result = folder_.run_at(kFirstOfApril);

    EXPECT_EQ(result.status, kExitIncomplete);
    EXPECT_EQ(result.out, "");
    if (c.kept.empty()) {
      EXPECT_EQ(result.err, fresh.err);
      EXPECT_EQ(read(kMarch), written);
    } else {
      EXPECT_EQ(result.err, cause + "\n" + path(kMarch) + ": kept, " + c.kept + "\n");
      EXPECT_EQ(read(kMarch), c.in_place);
    }
    EXPECT_EQ(folder_.entries(), entries);
  }
}

// Only an incomplete run compares: a complete one writes the days it summarises, as before.
TEST_F(MonthCompletion, ACompleteRunStillReplacesASummaryOfMoreDays) {
  ASSERT_EQ(folder_.run_at(kFirstOfApril).status, kExitSuccess);
  const std::string complete = read(kMarch);
  const auto result = folder_.run_with({"--verbose"}, kMidMarch);
  EXPECT_EQ(result.status, kExitSuccess);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "wrote " + path(kMarch) + ": days 1-14, 4 stations\n");
  const std::string mid_month = read(kMarch);
  EXPECT_EQ(std::count(mid_month.begin(), mid_month.end(), '\n'), 6 + 14);
  EXPECT_TRUE(mid_month.starts_with(complete.substr(0, complete.find("\r\n14/03/2024;"))));
}

// A kept summary keeps its report too: a report of fewer days would not match it. Nothing was
// written, so --verbose names nothing.
TEST_F(MonthCompletion, AKeptSummaryKeepsItsReportAndVerboseNamesNothing) {
  const std::vector<std::string> report = {"Tavrolin_2024-03.html", "Tavrolin_2024-03.month.csv",
                                           "Tavrolin_2024-03.tidy.csv"};
  ASSERT_EQ(folder_.run_with({"--report"}, kFirstOfApril).status, kExitSuccess);
  std::vector<std::string> complete;
  for (const std::string& name : report) complete.push_back(read(name));
  const std::string summary = read(kMarch);
  folder_.write_export(2024, 3, 600, noon_of(3, 29));
  const std::vector<std::string> entries = folder_.entries();

  const auto result = folder_.run_with({"--report", "--verbose"}, kFirstOfApril);

  EXPECT_EQ(result.status, kExitIncomplete);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(path(kMarch) + ": kept, "), std::string::npos) << result.err;
  EXPECT_EQ(read(kMarch), summary);
  for (std::size_t i = 0; i < report.size(); ++i) EXPECT_EQ(read(report[i]), complete[i]);
  EXPECT_EQ(folder_.entries(), entries);
}

// What a summary in place holds must be known before it is replaced: one that cannot be read
// ends the run, untouched.
TEST_F(MonthCompletion, ASummaryInPlaceThatCannotBeReadIsNotReplaced) {
  folder_.write_export(2024, 3, 600, noon_of(3, 29));
  write_file(path(kMarch), summary_of_days(3));
  const std::vector<std::string> entries = folder_.entries();
  // The summary in place is read last, after the exports: its first read of two (its bytes, then
  // its end) fails.
  test::FaultyCalls counting;
  ASSERT_EQ(folder_.run_at(kFirstOfApril, counting).status, kExitIncomplete);
  write_file(path(kMarch), summary_of_days(3));
  test::FaultyCalls calls;
  calls.fail(test::Call::Read, counting.count(test::Call::Read) - 1, EIO);
  const auto result = folder_.run_at(kFirstOfApril, calls);
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.err, path(kMarch) + ": cannot read the summary: Input/output error\n");
  EXPECT_EQ(read(kMarch), summary_of_days(3));
  EXPECT_EQ(folder_.entries(), entries);
}

// ---------------------------------------------------------------------------------------------
// --catch-up

TEST_F(MonthCompletion, CatchUpCompletesTheMonthBeforeOnlyWhenItsSummaryLacksDays) {
  ASSERT_EQ(folder_.run_at({2024, 3, 31, 10}).status, kExitSuccess);
  const std::string thirty_days = read(kMarch);
  ASSERT_EQ(folder_.run_with({"--month=2024-03"}, kMidMarch).status, kExitSuccess);
  const std::string whole_month = read(kMarch);
  ASSERT_EQ(folder_.run_at(kSecondOfApril).status, kExitSuccess);
  const std::string first_of_april = read(kApril);
  const std::string wrote_march = "wrote " + path(kMarch) + ": days 1-31, 4 stations\n";
  const std::string wrote_april = "wrote " + path(kApril) + ": day 1, 4 stations\n";
  const struct {
    const char* name;
    std::optional<std::string> in_place;  // nullopt: no summary of March
    bool completed;
  } cases[] = {
      {"missing", std::nullopt, true},
      {"30 days", thirty_days, true},
      {"complete", whole_month, false},
      {"31 days that no run wrote", summary_of_days(31), false},
  };
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path(kMarch));
    if (c.in_place) {
      write_file(path(kMarch), *c.in_place);
      fs::last_write_time(path(kMarch), long_ago);
    }
    fs::remove(path(kApril));

    const auto result = folder_.run_with({"--catch-up", "--verbose"}, kSecondOfApril);

    EXPECT_EQ(result.status, kExitSuccess);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, (c.completed ? wrote_march : "") + wrote_april);
    EXPECT_EQ(read(kMarch), c.completed ? whole_month : *c.in_place);
    if (!c.completed) {
      EXPECT_EQ(fs::last_write_time(path(kMarch)), long_ago);
    }
    EXPECT_EQ(read(kApril), first_of_april);
  }
}

// Each month ends with its own status and tells its own lines; the run's is the worse of the two,
// an abnormal end worse than an export that did not open, worse than an incomplete summary.
TEST_F(MonthCompletion, CatchUpEndsWithTheWorseOfTheTwoMonthsStatuses) {
  const struct {
    const char* name;
    std::function<void()> make;
    int status;
    bool april_written;
  } cases[] = {
      {"March's previous export missing (2), April complete (0)",
       [&] { fs::remove(export_path(2)); }, kExitOpenFailure, true},
      {"March's previous export missing (2), April incomplete (3)",
       [&] {
         fs::remove(export_path(2));
         folder_.write_export(2024, 4, 600, noon_of(4, 1));
       },
       kExitOpenFailure, true},
      {"March complete (0), April incomplete (3)",
       [&] { folder_.write_export(2024, 4, 600, noon_of(4, 1)); }, kExitIncomplete, true},
      {"March's previous export without a station (1), April's export missing (2)",
       [&] {
         write_file(export_path(2), "");
         fs::remove(export_path(4));
       },
       kExitFailure, false},
      {"March's previous export without a station (1), April complete (0)",
       [&] { write_file(export_path(2), ""); }, kExitFailure, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : {kMarch, kApril}) fs::remove(path(name));
    for (const int month : {2, 3, 4}) folder_.write_export(2024, month);
    c.make();

    const auto result = folder_.run_with({"--catch-up"}, kSecondOfApril);

    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(fs::exists(path(kApril)), c.april_written);
    // The month before does not hide the reference month's own lines.
    const auto alone = folder_.run_at(kSecondOfApril);
    EXPECT_TRUE(result.err.ends_with(alone.err)) << result.err;
  }
}

// ---------------------------------------------------------------------------------------------
// The real executable

// The machine was off on 1 April: March's summary stayed at days 1-30, from the run of 31 March.
// Under cron at 09:15 on the 2nd, --catch-up writes March whole, as --month would, then April's
// first day.
using CatchUpInstalled = test::InstalledUnderFakeClock;

TEST_F(CatchUpInstalled, AfterAMissedFirstCompletesTheMonthBefore) {
  test::write_sample_export(install_.path(), 2024, 2);
  test::write_sample_export(install_.path(), 2024, 3,
                            samplegen::month_start_utc(2024, 3) + 30 * 86400 + 9 * 3600);
  ASSERT_EQ(run_at("2024-03-31 10:00:00").exit_status, 0);
  ASSERT_NE(read_file(install_ / kMarch).find("\r\n30/03/2024;"), std::string::npos);
  test::write_sample_export(install_.path(), 2024, 3);
  test::write_sample_export(install_.path(), 2024, 4, noon_of(4, 2) - 3 * 3600);

  test::ProgramRequest request = request_at("2024-04-02 09:15:00");
  request.arguments = {"--catch-up", "--verbose"};
  const test::ProgramResult result = test::run_program(request);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string stations = std::to_string(test::kSampleStations) + " stations\n";
  EXPECT_EQ(result.out, "wrote " + in_install(kMarch) + ": days 1-31, " + stations + "wrote " +
                            in_install(kApril) + ": day 1, " + stations);
  const std::string caught_up = read_file(install_ / kMarch);
  EXPECT_NE(read_file(install_ / kApril).find("\r\n01/04/2024;"), std::string::npos);
  fs::remove(install_ / kMarch);
  ASSERT_EQ(run_with({"--month=2024-03"}).exit_status, 0);
  EXPECT_EQ(read_file(install_ / kMarch), caught_up);
}

}  // namespace
}  // namespace tavrolin
