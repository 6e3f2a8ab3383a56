// The whole run in process with --report: the report's four files come after the summary and
// never change it; a report that cannot be written is told and ends with 1, the summary in
// place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "e2e/installed.hpp"
#include "e2e/run_in_process.hpp"
#include "support/export_text.hpp"
#include "support/faulty_calls.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

using test::Call;
using test::read_file;

const LocalClock kMidMarch{2024, 3, 15, 10};
// The report's files in the order they are put in place; the folder's index of pages last.
const std::vector<std::string> kReportFiles = {
    "Tavrolin_2024-03.html",   "Tavrolin_2024-03.month.csv", "Tavrolin_2024-03.tidy.csv",
    "Tavrolin_2024-03.qc.csv", "Tavrolin_2024-03.xlsx",      "index.html"};

class ReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write_export(2024, 2);
    folder_.write_export(2024, 3);
  }
  std::string path(const std::string& name) const { return folder_.path_of(name).string(); }
  std::string summary() const { return read_file(path("Tavrolin_2024-03.csv")); }

  test::RunFolder folder_;
};

TEST_F(ReportRun, TheReportComesBesideTheSummaryWhichStaysTheSame) {
  const auto plain = folder_.run_at(kMidMarch);
  ASSERT_EQ(plain.status, kExitSuccess) << plain.err;
  const std::string without = summary();
  const std::vector<std::string> entries = folder_.entries();

  const auto with = folder_.run_with({"--report"}, kMidMarch);
  EXPECT_EQ(with.status, kExitSuccess) << with.err;
  EXPECT_EQ(with.err, "");
  EXPECT_EQ(with.out, "");
  EXPECT_EQ(summary(), without);
  std::vector<std::string> expected = entries;
  expected.insert(expected.end(), kReportFiles.begin(), kReportFiles.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_.entries(), expected);
  EXPECT_NE(read_file(path(kReportFiles[0]))
                .find("month in progress, days 1\xE2\x80\x93"
                      "14"),
            std::string::npos);
}

TEST_F(ReportRun, VerboseNamesTheReportToo) {
  const auto result = folder_.run_with({"--report", "--verbose"}, kMidMarch);
  EXPECT_EQ(result.status, kExitSuccess) << result.err;
  EXPECT_EQ(result.out, "wrote " + path("Tavrolin_2024-03.csv") + ": days 1-14, 4 stations\n" +
                            "wrote " + path(kReportFiles[0]) + ", " + path(kReportFiles[1]) + ", " +
                            path(kReportFiles[2]) + ", " + path(kReportFiles[3]) + ", " +
                            path(kReportFiles[4]) + "\n" +
                            "no readings to check: see Tavrolin_2024-03.qc.csv\n");
}

// The qc table lists each reading that a check flagged, with its file, line, instant, station,
// value, test and limit, and a record out of time order as a row of its own; the run counts them
// under --verbose.
TEST_F(ReportRun, TheQcTableListsTheReadingsToCheck) {
  const std::string march = read_file(path("Quarn_2024-03.txt"));
  struct Case {
    std::string name;
    std::string text;  // the March export
    std::string count;
    std::vector<std::string> rows;
  };
  const std::string range_row =
      "Quarn_2024-03.txt,656,2024-03-05T12:00+01:00,ISS 01,1001,temperature,99,range,60,error,1,";
  // The episode's number last but one: each row here is an episode of its own.
  const auto order_row = [](int episode) {
    return "Quarn_2024-03.txt,800,2024-03-06T11:00+01:00,,,time,,time_order,,suspect," +
           std::to_string(episode) + ",";
  };
  const std::string out_of_range = test::with_cell(march, "05/03/2024 12:00", 1, "99.0");
  const auto out_of_order = [](const std::string& text) {
    return test::with_cell(text, "06/03/2024 12:00", 0, "06/03/2024 11:00");
  };
  const std::vector<Case> cases = {
      {"a reading out of range", out_of_range, "1 reading", {range_row}},
      {"a record stamped before the one before it",
       out_of_order(march),
       "1 reading",
       {order_row(1)}},
      {"both, in the order of the file, each its episode",
       out_of_order(out_of_range),
       "2 readings",
       {range_row, order_row(2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(path("Quarn_2024-03.txt"), c.text);
    const auto result = folder_.run_with({"--report", "--verbose"}, kMidMarch);
    EXPECT_EQ(result.status, kExitSuccess) << result.err;
    EXPECT_TRUE(result.out.ends_with("\n" + c.count + " to check: see Tavrolin_2024-03.qc.csv\n"))
        << result.out;
    std::string expected =
        "file,line,datetime,station,station_id,quantity,value,test,limit,flag,episode,note\r\n";
    for (const std::string& row : c.rows) expected += row + "\r\n";
    EXPECT_EQ(read_file(path("Tavrolin_2024-03.qc.csv")), expected);
  }
}

// A reading of the previous month's evening, found from the end of its export, is listed at its
// own line: the lines before the evening, never read for the walk, counted for it.
TEST_F(ReportRun, AReadingOfThePreviousMonthsEveningIsListedAtItsLine) {
  const std::string stamp = "29/02/2024 20:00";
  const std::string february =
      test::with_cell(read_file(path("Quarn_2024-02.txt")), stamp, 1, "99.0");
  test::write_file(path("Quarn_2024-02.txt"), february);
  const std::size_t at = february.find("\n" + stamp);
  ASSERT_NE(at, std::string::npos);
  const auto line =
      std::count(february.begin(), february.begin() + static_cast<long>(at) + 1, '\n') + 1;
  const auto result = folder_.run_with({"--report"}, kMidMarch);
  EXPECT_EQ(result.status, kExitSuccess) << result.err;
  EXPECT_EQ(read_file(path("Tavrolin_2024-03.qc.csv")),
            "file,line,datetime,station,station_id,quantity,value,test,limit,flag,episode,note\r\n"
            "Quarn_2024-02.txt," +
                std::to_string(line) +
                ",2024-02-29T20:00+01:00,ISS 01,1001,temperature,99,range,60,error,1,\r\n");
}

// Each file is synced before its rename, the index of the folder's pages made again after the
// five with the page among them, and the folder synced once after the six.
TEST_F(ReportRun, EachFileIsSyncedAndTheFolderOnceAfterThem) {
  test::FaultyCalls summary_only;
  ASSERT_EQ(folder_.run_at(kMidMarch, summary_only).status, kExitSuccess);
  test::FaultyCalls with_report;
  ASSERT_EQ(folder_.run_with({"--report"}, kMidMarch, with_report).status, kExitSuccess);
  EXPECT_EQ(with_report.count(Call::Fsync) - summary_only.count(Call::Fsync), 6 + 1);
  EXPECT_EQ(with_report.count(Call::Rename) - summary_only.count(Call::Rename), 6);
  EXPECT_NE(read_file(path("index.html")).find("<a href=\"Tavrolin_2024-03.html\">March 2024</a>"),
            std::string::npos);
}

// Exports that end on the 10th: the summary holds days 1-9, exit 3, and the page says so.
TEST_F(ReportRun, AnIncompleteRunStillWritesTheReportOfItsDays) {
  folder_.write_export(2024, 3, 600, samplegen::month_start_utc(2024, 3) + 9 * 86400 + 12 * 3600);
  const auto plain = folder_.run_at(kMidMarch);
  ASSERT_EQ(plain.status, kExitIncomplete);
  const std::string without = summary();
  const auto with = folder_.run_with({"--report"}, kMidMarch);
  EXPECT_EQ(with.status, kExitIncomplete);
  EXPECT_EQ(with.err, plain.err);
  EXPECT_EQ(summary(), without);
  const std::string page = read_file(path(kReportFiles[0]));
  EXPECT_NE(page.find("Incomplete: the records end before day 10 is complete"), std::string::npos);
  EXPECT_NE(page.find("exit status 3"), std::string::npos);
  const std::string tidy = read_file(path(kReportFiles[2]));
  EXPECT_NE(tidy.find("\r\n2024-03-09,"), std::string::npos);
  EXPECT_EQ(tidy.find("\r\n2024-03-10,"), std::string::npos);
}

// The report's texts are made while the summary is synced: a summary that cannot be written
// still ends the run as it would without --report, and no report file appears.
TEST_F(ReportRun, ASummaryThatCannotBeWrittenLeavesNoReport) {
  const std::vector<std::string> entries = folder_.entries();
  test::FaultyCalls plain_calls;
  plain_calls.fail(Call::Fsync, 1, EIO);
  const auto plain = folder_.run_at(kMidMarch, plain_calls);
  ASSERT_NE(plain.status, kExitSuccess);
  test::FaultyCalls report_calls;
  report_calls.fail(Call::Fsync, 1, EIO);
  const auto with = folder_.run_with({"--report"}, kMidMarch, report_calls);
  EXPECT_EQ(with.status, plain.status);
  EXPECT_EQ(with.err, plain.err);
  EXPECT_EQ(folder_.entries(), entries);
}

// The first call of each kind that the writing of the report makes, failed: the summary is
// already in place and stays whole; the run names the page and ends with 1, leaving no temporary
// file.
TEST_F(ReportRun, AReportThatCannotBeWrittenEndsWithOneAndLeavesTheSummary) {
  test::FaultyCalls summary_only;
  ASSERT_EQ(folder_.run_at(kMidMarch, summary_only).status, kExitSuccess);
  const std::string complete = summary();
  const std::vector<std::string> entries = folder_.entries();
  test::FaultyCalls counting;
  ASSERT_EQ(folder_.run_with({"--report"}, kMidMarch, counting).status, kExitSuccess);

  struct Case {
    Call kind;
    int summary_calls_after;  // the summary's own calls of the kind that come after the page's
    std::string message;
  };
  // The summary's folder is synced, by one open, only once the report's files are written.
  for (const Case& c : {Case{Call::Open, 1, "cannot create the report"},
                        Case{Call::Write, 0, "cannot write the report"},
                        Case{Call::Rename, 0, "cannot replace the report"}}) {
    const int nth = summary_only.count(c.kind) - c.summary_calls_after + 1;
    ASSERT_GT(counting.count(c.kind), summary_only.count(c.kind)) << test::call_name(c.kind);
    SCOPED_TRACE(std::string(test::call_name(c.kind)));
    for (const std::string& name : kReportFiles) std::filesystem::remove(path(name));
    test::FaultyCalls calls;
    calls.fail(c.kind, nth, EIO);
    const auto result = folder_.run_with({"--report"}, kMidMarch, calls);
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err, path(kReportFiles[0]) + ": " + c.message + ": Input/output error\n");
    EXPECT_EQ(summary(), complete);
    EXPECT_EQ(folder_.entries(), entries);
  }
}

// The workbook's temporary file, the sixth unnamed file of a run with --report, is /dev/full:
// libxlsxwriter, which writes it through a name of its own, fails on every write.
class FullWorkbook : public test::FaultyCalls {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_TMPFILE) == O_TMPFILE && ++unnamed_ == kWorkbookFile) {
      return test::FaultyCalls::open("/dev/full", O_WRONLY | O_CLOEXEC, 0);
    }
    return test::FaultyCalls::open(path, flags, mode);
  }

 private:
  static constexpr int kWorkbookFile = 6;
  int unnamed_ = 0;
};

// A workbook that the library cannot write is told as the other report files are, in the run's
// one line and not in the library's own, and no file of the report appears.
TEST_F(ReportRun, AWorkbookThatCannotBeWrittenIsToldAndLeavesNoReport) {
  ASSERT_EQ(folder_.run_at(kMidMarch).status, kExitSuccess);
  const std::string complete = summary();
  const std::vector<std::string> entries = folder_.entries();
  FullWorkbook calls;
  const auto result = folder_.run_with({"--report"}, kMidMarch, calls);
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.err,
            path(kReportFiles[4]) + ": cannot write the report: No space left on device\n");
  EXPECT_EQ(summary(), complete);
  EXPECT_EQ(folder_.entries(), entries);
}

// Every call of every kind that writes the files, failed in turn: whether it falls on the
// summary or on the report, the run either succeeds, or fails on the summary, which stays as it
// was and gets no report, or fails on one report file with the summary in place. Never a file
// half written, never a temporary file left: with unnamed temporary files and with named ones.
class EveryFailingReportCall : public ReportRun, public ::testing::WithParamInterface<bool> {
 protected:
  void configure(test::FaultyCalls& calls) const {
    if (GetParam()) calls.refuse_unnamed_files();
  }
};

INSTANTIATE_TEST_SUITE_P(TempFiles, EveryFailingReportCall, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

TEST_P(EveryFailingReportCall, EndsWithWholeFilesOnly) {
  test::FaultyCalls counting;
  configure(counting);
  ASSERT_EQ(folder_.run_with({"--report"}, kMidMarch, counting).status, kExitSuccess);
  const std::string complete = summary();
  std::vector<std::string> complete_report;
  for (const std::string& name : kReportFiles) complete_report.push_back(read_file(path(name)));
  const std::vector<std::string> all_entries = folder_.entries();
  const std::string earlier = "an earlier summary\r\n";
  std::set<std::string> not_synced_files;

  for (const Call kind : {Call::Open, Call::Write, Call::Fsync, Call::SyncFileRange, Call::Close,
                          Call::Flock, Call::Linkat, Call::Rename, Call::Unlink}) {
    // The first three opens are the exports' (see failure_paths_test).
    for (int nth = kind == Call::Open ? 4 : 1; nth <= counting.count(kind); ++nth) {
      SCOPED_TRACE(std::string(test::call_name(kind)) + " #" + std::to_string(nth));
      for (const std::string& name : kReportFiles) std::filesystem::remove(path(name));
      test::write_file(path("Tavrolin_2024-03.csv"), earlier);
      test::FaultyCalls calls;
      configure(calls);
      calls.fail(kind, nth, EIO);
      const auto result = folder_.run_with({"--report"}, kMidMarch, calls);
      // A writeback that cannot be started is only a hint lost.
      if (kind == Call::SyncFileRange) {
        EXPECT_EQ(result.status, kExitSuccess) << result.err;
      }
      // How many of the report's files, the first ones, may be in place: all after a success,
      // none when the summary failed, those before the one that failed otherwise. A folder that
      // did not sync after a rename leaves the files renamed in place: the summary alone when it
      // was the summary's, every file when it was the report's.
      std::size_t may_stay = kReportFiles.size();
      bool summary_failed = false;
      bool all_in_place = result.status == kExitSuccess;
      if (result.status == kExitSuccess) {
        EXPECT_EQ(result.err, "");
      } else {
        ASSERT_EQ(result.status, kExitFailure) << result.err;
        ASSERT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        const auto named = std::find_if(
            kReportFiles.begin(), kReportFiles.end(),
            [&](const std::string& name) { return result.err.starts_with(path(name) + ":"); });
        const bool not_synced =
            result.err.find(": in place, but its folder did not sync: ") != std::string::npos;
        if (not_synced) not_synced_files.insert(result.err.substr(0, result.err.find(": ")));
        if (named == kReportFiles.end()) {
          EXPECT_TRUE(result.err.starts_with(path("Tavrolin_2024-03.csv") + ": ")) << result.err;
          may_stay = 0;
          summary_failed = !not_synced;
        } else if (not_synced) {
          EXPECT_EQ(named, kReportFiles.begin()) << result.err;
          all_in_place = true;
        } else {
          EXPECT_NE(result.err.find("the report"), std::string::npos) << result.err;
          may_stay = static_cast<std::size_t>(named - kReportFiles.begin());
        }
      }
      EXPECT_EQ(summary(), summary_failed ? earlier : complete);
      std::size_t in_place = 0;
      while (in_place < kReportFiles.size() &&
             std::filesystem::exists(path(kReportFiles[in_place]))) {
        EXPECT_EQ(read_file(path(kReportFiles[in_place])), complete_report[in_place]);
        ++in_place;
      }
      EXPECT_EQ(in_place == kReportFiles.size(), all_in_place);
      EXPECT_LE(in_place, may_stay);
      std::vector<std::string> expected_entries = all_entries;
      for (std::size_t f = in_place; f < kReportFiles.size(); ++f) {
        std::erase(expected_entries, kReportFiles[f]);
      }
      EXPECT_EQ(folder_.entries(), expected_entries);
    }
  }
  // The folder's open and its sync failed after the summary's rename and after the report's.
  EXPECT_EQ(not_synced_files,
            (std::set<std::string>{path("Tavrolin_2024-03.csv"), path(kReportFiles[0])}));
}

// The names of the files made in the folders watched on `watcher` since it was set up, each with
// the watch it was made under.
std::vector<std::pair<int, std::string>> files_made(int watcher) {
  std::vector<std::pair<int, std::string>> made;
  alignas(inotify_event) char events[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t count = ::read(watcher, events, sizeof events);
    if (count <= 0) return made;
    for (ssize_t at = 0; at < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0) made.emplace_back(event->wd, event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// The workbook library makes a temporary file for each part of the workbook: they are made in the
// report's folder, which a service may write when it may write nothing else, never in TMPDIR,
// and none is left there.
class InstalledReport : public test::Installed {};

TEST_F(InstalledReport, TheWorkbooksTemporaryFilesAreMadeBesideItNotInTmpdir) {
  for (const int month : {2, 3, 4}) {
    test::write_file(install_ / test::RunFolder::export_name(2024, month),
                     test::RunFolder::export_text(2024, month));
  }
  const test::TempDir tmpdir;
  const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  const int in_tmpdir = ::inotify_add_watch(watcher, tmpdir.path().c_str(), IN_CREATE);
  const int in_folder = ::inotify_add_watch(watcher, install_.path().c_str(), IN_CREATE);
  ASSERT_GE(in_tmpdir, 0);
  ASSERT_GE(in_folder, 0);
  auto variables = test::common_variables();
  variables.emplace_back("TMPDIR", tmpdir.path().string());
  const auto result = test::run_program({executable().string(),
                                         {"--month=2024-03", "--report"},
                                         test::environment_with(variables),
                                         work_.path()});
  const auto made = files_made(watcher);
  ::close(watcher);

  ASSERT_EQ(result.exit_status, kExitSuccess) << result.err;
  std::size_t library_files = 0;
  for (const auto& [watch, name] : made) {
    EXPECT_NE(watch, in_tmpdir) << name;
    if (watch == in_folder && name.starts_with("tmp.")) ++library_files;
  }
  EXPECT_GE(library_files, 3U);  // a sheet's rows at least, for each of the three sheets
  EXPECT_TRUE(test::list_folder(tmpdir.path()).empty());
  std::vector<std::string> expected = {"tavrolin", "Tavrolin_2024-03.csv"};
  for (const int month : {2, 3, 4}) expected.push_back(test::RunFolder::export_name(2024, month));
  expected.insert(expected.end(), kReportFiles.begin(), kReportFiles.end());
  std::ranges::sort(expected);
  EXPECT_EQ(test::list_folder(install_.path()), expected);
}

}  // namespace
}  // namespace tavrolin
