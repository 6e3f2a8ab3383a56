// The whole run in process when the exports are unusable or a system call of the summary's
// writing fails: one diagnostic and exit 1 with the earlier summary as it was, or, where the
// failure can be retried or changes nothing, a complete summary; never a stray file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/run_in_process.hpp"
#include "support/faulty_calls.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

namespace fs = std::filesystem;
using test::Call;
using test::read_file;
using test::write_file;

const LocalClock kMidMarch{2024, 3, 15, 10};
const std::string kSummary = "Tavrolin_2024-03.csv";
const std::string kEarlierSummary = "an earlier summary\r\n";

class FailurePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write_export(2024, 2);
    folder_.write_export(2024, 3);
    write_file(summary_path(), kEarlierSummary);
    entries_before_ = folder_.entries();
  }

  std::string summary_path() const { return folder_.path_of(kSummary).string(); }
  std::string export_path(int month) const {
    return folder_.path_of(test::RunFolder::export_name(2024, month)).string();
  }

  // Exit 1, exactly `diagnostic` on stderr, the earlier summary and nothing else in the folder.
  void expect_failure(const test::InProcessResult& result, const std::string& diagnostic) const {
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err, diagnostic + '\n');
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(read_file(summary_path()), kEarlierSummary);
    EXPECT_EQ(folder_.entries(), entries_before_);
  }

  test::RunFolder folder_;
  std::vector<std::string> entries_before_;
};

// An empty export, or one whose first line names no station, is no export of the stations:
// its summary would be dates only, and must not take the place of a good one.
TEST_F(FailurePaths, APreviousExportWithoutAStationEndsTheRun) {
  for (const std::string first_lines :
       {"", "\r\n", "Date Heure;Temp;Hum\r\n", "Date Heure; ISS Jardin;iss 2;BA R;\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(first_lines));
    write_file(export_path(2), first_lines + (first_lines.empty() ? "" : "en-tete 2\r\n"));
    expect_failure(folder_.run_at(kMidMarch),
                   export_path(2) + ":1: no station in the station line");
  }
}

TEST_F(FailurePaths, StationsThatGiveNothingStillMakeAValidRun) {
  write_file(export_path(2), "Date Heure;AGR Serre;A7;INT Salon;S2\r\n");
  const auto result = folder_.run_at(kMidMarch);
  EXPECT_EQ(result.status, kExitSuccess) << result.err;
  EXPECT_EQ(read_file(summary_path()).substr(0, 13), "          ;\r\n");
}

// A run killed while writing leaves its temporary file behind; the next run removes it.
TEST_F(FailurePaths, ARunRemovesTheTemporaryFilesLeftByKilledRuns) {
  write_file(folder_.path_of("." + kSummary + ".4194303.tmp"), "half a summary");
  write_file(folder_.path_of("." + kSummary + ".1234-2.tmp"), "");
  const auto result = folder_.run_at(kMidMarch);
  EXPECT_EQ(result.status, kExitSuccess) << result.err;
  EXPECT_EQ(folder_.entries(), entries_before_);
}

// A whole month needs the next month's export for the night of its last day. When that file
// exists but does not open, the line on stderr blames it, not the reference export that ran
// out; the summary is the one a run without the file writes.
TEST_F(FailurePaths, ANextExportThatDoesNotOpenIsNamedWhenTheLastDayNeedsIt) {
  const LocalClock first_of_april{2024, 4, 1, 10};
  const std::string next = export_path(4);
  const auto without_next = folder_.run_at(first_of_april);
  ASSERT_EQ(without_next.status, kExitIncomplete);
  ASSERT_EQ(without_next.err, export_path(3) +
                                  ": the records end before day 31/03/2024 is complete; the "
                                  "summary holds the days before it only\n");
  const std::string closed_days = read_file(summary_path());

  const struct {
    std::string name;
    std::function<bool()> make;  // false when the file opens anyway (permissions as root)
    std::string error;
  } cases[] = {
      {"a folder", [&] { return fs::create_directory(next); }, "Is a directory"},
      {"a FIFO", [&] { return ::mkfifo(next.c_str(), 0600) == 0; }, "Invalid argument"},
      {"no permission",
       [&] {
         write_file(next, "");
         fs::permissions(next, fs::perms::none);
         return ::access(next.c_str(), R_OK) != 0;
       },
       "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(summary_path(), kEarlierSummary);
    if (c.make()) {
      const auto result = folder_.run_at(first_of_april);
      EXPECT_EQ(result.status, kExitIncomplete);
      EXPECT_EQ(result.err, next + ": cannot be read: " + c.error +
                                "; day 31/03/2024 is not complete without it; the summary holds "
                                "the days before it only\n");
      EXPECT_EQ(read_file(summary_path()), closed_days);

      // In the middle of the month the next export is not needed, and nothing changes.
      write_file(summary_path(), kEarlierSummary);
      const auto mid_month = folder_.run_at(kMidMarch);
      EXPECT_EQ(mid_month.status, kExitSuccess) << mid_month.err;
    }
    fs::remove_all(next);
  }

  // A reference export that runs out before the last day is still the one named, and so is one
  // that runs out in the last evening of a run in the middle of the month.
  fs::create_directory(next);
  for (const auto& [clock, cut] :
       {std::pair{first_of_april, 10 * 86400}, std::pair{kMidMarch, 13 * 86400 + 22 * 3600}}) {
    folder_.write_export(2024, 3, 600, samplegen::month_start_utc(2024, 3) + cut);
    const auto cut_short = folder_.run_at(clock);
    EXPECT_EQ(cut_short.status, kExitIncomplete);
    EXPECT_EQ(cut_short.err.substr(0, export_path(3).size() + 1), export_path(3) + ":");
  }
}

// What the failure of the first call of a kind gives; a later call of the kind syncs the folder
// after the rename, and the close comes after it too: their failure loses nothing.
struct FirstCallFailure {
  Call kind;
  int nth;
  std::string message;
};

const std::vector<FirstCallFailure> kUnnamedFailures = {
    {Call::Open, 1, "cannot create the summary"},  {Call::Flock, 1, "cannot create the summary"},
    {Call::Write, 1, "cannot write the summary"},  {Call::Fsync, 1, "cannot write the summary"},
    {Call::Linkat, 1, "cannot write the summary"}, {Call::Rename, 1, "cannot replace the summary"},
};
// Without unnamed files, the first open is refused and the second creates a named file.
const std::vector<FirstCallFailure> kNamedFailures = {
    {Call::Open, 1, "cannot create the summary"},  {Call::Open, 2, "cannot create the summary"},
    {Call::Flock, 1, "cannot create the summary"}, {Call::Write, 1, "cannot write the summary"},
    {Call::Fsync, 1, "cannot write the summary"},  {Call::Rename, 1, "cannot replace the summary"},
};

const Call kWriterCalls[] = {Call::Open,  Call::Write,  Call::Fsync,  Call::Close,
                             Call::Flock, Call::Linkat, Call::Rename, Call::Unlink};

class EveryFailingCall : public FailurePaths, public ::testing::WithParamInterface<bool> {
 protected:
  bool named() const { return GetParam(); }
  void configure(test::FaultyCalls& calls) const {
    if (named()) calls.refuse_unnamed_files();
  }
  const std::string* message_for(Call kind, int nth) const {
    for (const auto& failure : named() ? kNamedFailures : kUnnamedFailures) {
      if (failure.kind == kind && failure.nth == nth) return &failure.message;
    }
    return nullptr;
  }
};

INSTANTIATE_TEST_SUITE_P(TempFiles, EveryFailingCall, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

// Every call of every kind the writer makes, failed in turn with EIO, ENOSPC and EINTR.
TEST_P(EveryFailingCall, GivesOneDiagnosticOrACompleteSummary) {
  test::FaultyCalls counting;
  configure(counting);
  ASSERT_EQ(folder_.run_at(kMidMarch, counting).status, kExitSuccess);
  const std::string complete = read_file(summary_path());
  ASSERT_GT(counting.count(Call::Write), 0);

  int failures = 0;
  for (const Call kind : kWriterCalls) {
    for (int nth = 1; nth <= counting.count(kind); ++nth) {
      for (const int error : {EIO, ENOSPC, EINTR}) {
        SCOPED_TRACE(std::string(test::call_name(kind)) + " #" + std::to_string(nth) + ": " +
                     std::strerror(error));
        write_file(summary_path(), kEarlierSummary);
        test::FaultyCalls calls;
        configure(calls);
        calls.fail(kind, nth, error);
        const auto result = folder_.run_at(kMidMarch, calls);
        const std::string* message = message_for(kind, nth);
        if (message != nullptr && error != EINTR) {
          expect_failure(result, summary_path() + ": " + *message + ": " + std::strerror(error));
          ++failures;
        } else {
          EXPECT_EQ(result.status, kExitSuccess) << result.err;
          EXPECT_EQ(result.err, "");
          EXPECT_EQ(read_file(summary_path()), complete);
          EXPECT_EQ(folder_.entries(), entries_before_);
        }
      }
    }
  }
  // Every entry of the table was met by a call of the run.
  EXPECT_EQ(failures, 2 * static_cast<int>((named() ? kNamedFailures : kUnnamedFailures).size()));
}

// A write that hands over part of its bytes is no failure: the rest follows.
TEST_F(FailurePaths, ShortWritesStillGiveTheWholeSummary) {
  ASSERT_EQ(folder_.run_at(kMidMarch).status, kExitSuccess);
  const std::string complete = read_file(summary_path());
  for (const std::size_t limit : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(limit);
    write_file(summary_path(), kEarlierSummary);
    test::FaultyCalls calls;
    calls.limit_writes(limit);
    EXPECT_EQ(folder_.run_at(kMidMarch, calls).status, kExitSuccess);
    EXPECT_EQ(read_file(summary_path()), complete);
    EXPECT_GE(static_cast<std::size_t>(calls.count(Call::Write)), complete.size() / limit);
  }
}

}  // namespace
}  // namespace tavrolin
