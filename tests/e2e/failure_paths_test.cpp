// The whole run in process when the exports are unusable or a system call of the run fails
// (reading the exports, cleaning the folder, writing the summary): one diagnostic and exit 1 with
// the earlier summary as it was, the report of an export that did not open (2), or of the next
// export when the last day needed it (3); where the failure is retried (EINTR) or changes
// nothing, the complete summary. Never a stray file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/calendar.hpp"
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
                   export_path(2) + ":1: not a logger export: its first line names no station");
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

  write_file(summary_path(), kEarlierSummary);
  write_file(next, "");
  fs::permissions(next, fs::perms::none);
  if (::access(next.c_str(), R_OK) != 0) {  // as root the file opens anyway
    const auto result = folder_.run_at(first_of_april);
    EXPECT_EQ(result.status, kExitIncomplete);
    EXPECT_EQ(result.err, next +
                              ": cannot be read: Permission denied; day 31/03/2024 is not "
                              "complete without it; the summary holds the days before it only\n");
    EXPECT_EQ(read_file(summary_path()), closed_days);

    // In the middle of the month the next export is not needed, and nothing changes.
    write_file(summary_path(), kEarlierSummary);
    const auto mid_month = folder_.run_at(kMidMarch);
    EXPECT_EQ(mid_month.status, kExitSuccess) << mid_month.err;
  }
  fs::remove_all(next);

  // A reference export that runs out before the last day is still the one named, and so is one
  // that runs out in the last evening of a run in the middle of the month (the next export, there,
  // fails to open: the third open).
  write_file(next, "");
  for (const auto& [clock, cut] :
       {std::pair{first_of_april, 10 * 86400}, std::pair{kMidMarch, 13 * 86400 + 22 * 3600}}) {
    folder_.write_export(2024, 3, 600, samplegen::month_start_utc(2024, 3) + cut);
    test::FaultyCalls calls;
    calls.fail(Call::Open, 3, EIO);
    const auto cut_short = folder_.run_at(clock, calls);
    EXPECT_EQ(cut_short.status, kExitIncomplete);
    EXPECT_EQ(cut_short.err.substr(0, export_path(3).size() + 1), export_path(3) + ":");
  }
}

// A FIFO, a folder or a device (a link to /dev/zero) where the run reads an export or the summary
// in place ends it at once with one line naming the file: nothing waits for a FIFO's writer or
// reads a device without end, and nothing is written. The next export is read for the night of
// the run's last day, in the middle of the month too; a summary in place only by a run cut short.
TEST_F(FailurePaths, AFileThatIsNoRegularFileEndsTheRunWhereItIsRead) {
  const LocalClock first_of_april{2024, 4, 1, 10};
  const std::pair<std::string, std::function<void(const std::string&)>> kinds[] = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }},
      {"a device", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
  };
  const struct {
    std::string name;
    std::string path;
    LocalClock clock;
    std::string what;        // before the kind in the line
    bool cut_short = false;  // the reference export ends on the 10th: the summary in place is read
  } places[] = {
      {"previous export", export_path(2), kMidMarch, "not a regular file: "},
      {"reference export", export_path(3), kMidMarch, "not a regular file: "},
      {"next export, for the last day", export_path(4), first_of_april, "not a regular file: "},
      {"next export, mid-month", export_path(4), kMidMarch, "not a regular file: "},
      {"summary in place, of a run cut short", summary_path(), kMidMarch,
       "cannot read the summary: not a regular file: ", true},
  };
  for (const auto& place : places) {
    for (const auto& [kind, make] : kinds) {
      SCOPED_TRACE(place.name + ", " + kind);
      folder_.write_export(2024, 3, 600,
                           place.cut_short
                               ? std::optional(samplegen::month_start_utc(2024, 3) + 10 * 86400)
                               : std::nullopt);
      fs::remove(place.path);
      make(place.path);
      const auto result = folder_.run_at(place.clock);
      EXPECT_EQ(result.status, kExitFailure);
      EXPECT_EQ(result.err, place.path + ": " + place.what + kind + "\n");
      EXPECT_EQ(result.out, "");
      if (place.path != summary_path()) {
        EXPECT_EQ(read_file(summary_path()), kEarlierSummary);
      }
      std::vector<std::string> entries = entries_before_;
      if (place.path == export_path(4)) entries.push_back(fs::path(place.path).filename());
      std::ranges::sort(entries);
      EXPECT_EQ(folder_.entries(), entries);
      fs::remove(place.path);
      write_file(summary_path(), kEarlierSummary);
      if (place.path == export_path(2)) folder_.write_export(2024, 2);
    }
  }
}

// A run whose system calls are failed one at a time: its month, its exports and its options.
struct Scenario {
  std::string name;
  LocalClock clock;
  int year = 0;  // the month summarised
  int month = 0;
  int days = 0;                  // the days a run without faults summarises
  bool with_next = false;        // the next month's export is there
  int interval_seconds = 600;    // of the reference export's records
  bool named = false;            // the file system has no unnamed files
  bool with_dir = false;         // --dir names the folder
  bool stale_temp_file = false;  // a killed run left its temporary file
  std::vector<std::string> options = {};
};

std::string month_text(int year, int month) {
  return std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month);
}

// What the summary of the scenario's month needs the export `name` for, as the line of an export
// that did not open says.
std::string needed_for(const Scenario& scenario, const std::string& name) {
  const int year = scenario.month == 1 ? scenario.year - 1 : scenario.year;
  const int month = scenario.month == 1 ? 12 : scenario.month - 1;
  const std::string needs =
      ": the summary of " + month_text(scenario.year, scenario.month) + " needs the export of ";
  if (name != test::RunFolder::export_name(year, month)) {
    return needs + month_text(scenario.year, scenario.month) + " for its own records";
  }
  const int last = days_in_month(year, month);
  return needs + month_text(year, month) + " for its station line and the evening of " +
         std::to_string(last) + (month < 10 ? "/0" : "/") + std::to_string(month) + "/" +
         std::to_string(year);
}

using Files = std::map<std::string, std::string>;

// The same names with the same bytes, a file that differs named without its whole text.
void expect_same_files(const Files& actual, const Files& expected) {
  std::vector<std::string> actual_names;
  std::vector<std::string> expected_names;
  for (const auto& [name, bytes] : actual) actual_names.push_back(name);
  for (const auto& [name, bytes] : expected) expected_names.push_back(name);
  ASSERT_EQ(actual_names, expected_names);
  for (const auto& [name, bytes] : expected) {
    EXPECT_TRUE(actual.at(name) == bytes) << name << " differs";
  }
}

// The scenario's folder, put back as it was before each run.
class ScenarioRun {
 public:
  explicit ScenarioRun(const Scenario& scenario) : scenario_(scenario) {
    const int year = scenario.year;
    const int month = scenario.month;
    write_export(month == 1 ? year - 1 : year, month == 1 ? 12 : month - 1);
    write_export(year, month, scenario.interval_seconds);
    if (scenario.with_next)
      write_export(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1);
    reset();
  }

  const Scenario& scenario() const { return scenario_; }
  std::string folder() const { return folder_.folder(); }
  std::string summary_path() const {
    return folder_.path_of("Tavrolin_" + month_text(scenario_.year, scenario_.month) + ".csv")
        .string();
  }
  // The exports' paths: previous, reference and, when there, next.
  const std::vector<std::string>& exports() const { return exports_; }

  // The earlier summary, the stale temporary file, nothing else but the exports.
  void reset() const {
    for (const std::string& name : folder_.entries()) {
      if (!is_export(name)) fs::remove(folder_.path_of(name));
    }
    write_file(summary_path(), kEarlierSummary);
    if (scenario_.stale_temp_file) write_file(stale_temp_path(), "half a summary");
  }

  test::InProcessResult run(test::FaultyCalls& calls) const {
    if (scenario_.named) calls.refuse_unnamed_files();
    std::vector<std::string> arguments = scenario_.options;
    if (scenario_.with_dir) arguments.push_back("--dir=" + folder());
    return folder_.run_with(arguments, scenario_.clock, calls);
  }

  // Every file of the folder but the exports, with its bytes.
  Files outputs() const {
    Files files;
    for (const std::string& name : folder_.entries()) {
      if (!is_export(name)) files[name] = read_file(folder_.path_of(name));
    }
    return files;
  }

  // Moves the next month's export away for `run`, and back.
  template <class Run>
  auto without_next(Run run) const {
    const std::string away = exports_.back() + ".away";
    fs::rename(exports_.back(), away);
    const auto result = run();
    fs::rename(away, exports_.back());
    return result;
  }

 private:
  void write_export(int year, int month, int interval_seconds = 600) {
    folder_.write_export(year, month, interval_seconds);
    exports_.push_back(folder_.path_of(test::RunFolder::export_name(year, month)).string());
  }
  bool is_export(const std::string& name) const {
    return std::ranges::count(exports_, folder_.path_of(name).string()) != 0;
  }
  std::string stale_temp_path() const {
    return folder_.path_of("." + fs::path(summary_path()).filename().string() + ".4194303.tmp")
        .string();
  }

  Scenario scenario_;
  test::RunFolder folder_;
  std::vector<std::string> exports_;
};

const LocalClock kFirstOfMarch{2024, 3, 1, 10};

// Every call of every kind that a run makes, failed in turn with an error: the failures that are
// not passed over. Each other failure changes nothing (the folder cleaned, the size that decides
// the reading ahead, the folder's sync, a close) and gives the complete summary.
enum class Outcome {
  WriterFailure,    // status 1, "<summary>: <detail>: <error>"; the earlier summary
  FolderRefused,    // status 1, "tavrolin: <folder>: <error>"; the earlier summary
  OpenReport,       // status 2, the French report of the export <detail>; the earlier summary
  NextUnread,       // status 3, the next export named; the summary of the days before the last
  ReadError,        // status 1, "<export>:<line>: read error: <error>", <detail> being the
                    // export and line when given; the earlier summary
  FolderNotSynced,  // status 1, "<summary>: in place, but its folder did not sync: <error>"; the
                    // complete summary
};

struct Expected {
  Call kind;
  int nth;  // 0: every call of the kind not listed
  Outcome outcome;
  std::string detail;
};

using Table = std::vector<Expected>;

Table operator+(Table first, const Table& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A run opens the previous-, the reference- and the next-month export first, in that order, then
// checks each that opened (one fstat) and makes it blocking (two fcntl). Its first read is the
// previous export's first line, and every read of an export is needed, but the first pread: it
// reads the previous export back from its end for the evening, and when it fails the run reads
// that export forwards instead. The two after it read the evening, and are needed.
Table reading(const std::string& previous, const std::string& reference) {
  return {
      {Call::Open, 1, Outcome::OpenReport, previous},
      {Call::Open, 2, Outcome::OpenReport, reference},
      {Call::Fstat, 1, Outcome::OpenReport, previous},
      {Call::Fstat, 2, Outcome::OpenReport, reference},
      {Call::Fcntl, 1, Outcome::OpenReport, previous},
      {Call::Fcntl, 2, Outcome::OpenReport, previous},
      {Call::Fcntl, 3, Outcome::OpenReport, reference},
      {Call::Fcntl, 4, Outcome::OpenReport, reference},
      {Call::Read, 1, Outcome::ReadError, previous + ":1"},
      {Call::Read, 0, Outcome::ReadError, ""},
      {Call::Pread, 2, Outcome::ReadError, ""},
      {Call::Pread, 3, Outcome::ReadError, ""},
  };
}
// At the month's end the next export closes the last day: it opens third.
const Table kNextReading = {
    {Call::Open, 3, Outcome::NextUnread, ""},
    {Call::Fstat, 3, Outcome::NextUnread, ""},
    {Call::Fcntl, 5, Outcome::NextUnread, ""},
    {Call::Fcntl, 6, Outcome::NextUnread, ""},
};
// The summary's temporary file is opened after the three exports. The folder is opened and synced
// after the rename: the summary is then in place, but told not to be sure to last. The last close
// comes after it, and its failure loses nothing.
const Table kUnnamedWriting = {
    {Call::Open, 4, Outcome::WriterFailure, "cannot create the summary"},
    {Call::Flock, 1, Outcome::WriterFailure, "cannot create the summary"},
    {Call::Write, 1, Outcome::WriterFailure, "cannot write the summary"},
    {Call::Fsync, 1, Outcome::WriterFailure, "cannot write the summary"},
    {Call::Linkat, 1, Outcome::WriterFailure, "cannot write the summary"},
    {Call::Rename, 1, Outcome::WriterFailure, "cannot replace the summary"},
    {Call::Open, 5, Outcome::FolderNotSynced, ""},
    {Call::Fsync, 2, Outcome::FolderNotSynced, ""},
};
// Without unnamed files, the fourth open is refused and the fifth creates a named file, which is
// then checked to be still named once locked.
const Table kNamedWriting = {
    {Call::Open, 4, Outcome::WriterFailure, "cannot create the summary"},
    {Call::Open, 5, Outcome::WriterFailure, "cannot create the summary"},
    {Call::Flock, 1, Outcome::WriterFailure, "cannot create the summary"},
    {Call::Fstat, 3, Outcome::WriterFailure, "cannot create the summary"},
    {Call::Lstat, 1, Outcome::WriterFailure, "cannot create the summary"},
    {Call::Write, 1, Outcome::WriterFailure, "cannot write the summary"},
    {Call::Fsync, 1, Outcome::WriterFailure, "cannot write the summary"},
    {Call::Rename, 1, Outcome::WriterFailure, "cannot replace the summary"},
    {Call::Open, 6, Outcome::FolderNotSynced, ""},
    {Call::Fsync, 2, Outcome::FolderNotSynced, ""},
};

struct FailingScenario {
  Scenario scenario;
  Table table;
};

// For the test's name in ctest's list.
void PrintTo(const FailingScenario& failing, std::ostream* out) {
  *out << failing.scenario.name;
}

const Scenario kMidMonth{
    .name = "MidMonthUnnamed", .clock = kMidMarch, .year = 2024, .month = 3, .days = 14};
// February 2024 whole, its last day closed by March's export.
const Scenario kMonthEnd{.name = "MonthEnd",
                         .clock = kFirstOfMarch,
                         .year = 2024,
                         .month = 2,
                         .days = 29,
                         .with_next = true};
const Table kMidMonthReading = reading("Quarn_2024-02.txt", "Quarn_2024-03.txt");

std::vector<FailingScenario> failing_scenarios() {
  Scenario named = kMidMonth;
  named.name = "MidMonthNamed";
  named.named = true;
  // --dir makes the first stat.
  Scenario month_end = kMonthEnd;
  month_end.name = "MonthEndWithDir";
  month_end.with_dir = true;
  return {
      {kMidMonth, kMidMonthReading + kUnnamedWriting},
      {named, kMidMonthReading + kNamedWriting},
      {month_end, reading("Quarn_2024-01.txt", "Quarn_2024-02.txt") + kNextReading +
                      kUnnamedWriting + Table{{Call::Stat, 1, Outcome::FolderRefused, ""}}},
  };
}

class EveryFailingCall : public ::testing::TestWithParam<FailingScenario> {};

INSTANTIATE_TEST_SUITE_P(Runs, EveryFailingCall, ::testing::ValuesIn(failing_scenarios()),
                         [](const auto& info) { return info.param.scenario.name; });

const Expected* expected_for(const Table& table, Call kind, int nth) {
  const Expected* every = nullptr;
  for (const Expected& entry : table) {
    if (entry.kind != kind) continue;
    if (entry.nth == nth) return &entry;
    if (entry.nth == 0) every = &entry;
  }
  return every;
}

// One diagnostic or the status the failure calls for, and never a summary that is wrong or
// partial without saying so, nor a stray file.
TEST_P(EveryFailingCall, GivesOneDiagnosticOrTheStatusItCallsFor) {
  const ScenarioRun folder(GetParam().scenario);
  const Table& table = GetParam().table;
  test::FaultyCalls counting;
  const auto clean = folder.run(counting);
  ASSERT_EQ(clean.status, kExitSuccess) << clean.err;
  const auto complete = folder.outputs();
  const Files earlier = {{fs::path(folder.summary_path()).filename().string(), kEarlierSummary}};
  Files closed_days;
  if (folder.scenario().with_next) {
    folder.reset();
    const int status = folder.without_next([&] {
      test::FaultyCalls calls;
      return folder.run(calls).status;
    });
    ASSERT_EQ(status, kExitIncomplete);
    closed_days = folder.outputs();
  }

  std::set<const Expected*> met;
  std::set<std::string> named_by_read_errors;
  for (std::size_t k = 0; k < test::kCallKinds; ++k) {
    const auto kind = static_cast<Call>(k);
    for (int nth = 1; nth <= counting.count(kind); ++nth) {
      for (const int error : {EIO, ENOSPC}) {
        const std::string message = std::strerror(error);
        SCOPED_TRACE(std::string(test::call_name(kind)) + " #" + std::to_string(nth) + ": " +
                     message);
        folder.reset();
        test::FaultyCalls calls;
        calls.fail(kind, nth, error);
        const auto result = folder.run(calls);
        EXPECT_EQ(calls.failed(), 1);
        const Expected* expected = expected_for(table, kind, nth);
        if (expected == nullptr) {
          EXPECT_EQ(result.status, kExitSuccess) << result.err;
          EXPECT_EQ(result.err, "");
          EXPECT_EQ(result.out, "");
          expect_same_files(folder.outputs(), complete);
          continue;
        }
        met.insert(expected);
        std::string out;
        auto outputs = earlier;
        switch (expected->outcome) {
          case Outcome::WriterFailure:
            EXPECT_EQ(result.status, kExitFailure);
            EXPECT_EQ(result.err,
                      folder.summary_path() + ": " + expected->detail + ": " + message + "\n");
            break;
          case Outcome::FolderRefused:
            EXPECT_EQ(result.status, kExitFailure);
            EXPECT_EQ(result.err, "tavrolin: " + folder.folder() + ": " + message + "\n");
            break;
          case Outcome::OpenReport:
            EXPECT_EQ(result.status, kExitOpenFailure);
            EXPECT_EQ(result.err, "tavrolin: " + folder.folder() + "/" + expected->detail + ": " +
                                      message + needed_for(folder.scenario(), expected->detail) +
                                      "\n");
            out = "\nErreur de lecture du fichier : " + folder.folder() + "/" + expected->detail +
                  "\n\nFin du traitement. Tapez une touche.\n";
            break;
          case Outcome::NextUnread:
            EXPECT_EQ(result.status, kExitIncomplete);
            EXPECT_EQ(result.err, folder.exports().back() + ": cannot be read: " + message +
                                      "; day 29/02/2024 is not complete without it; the summary "
                                      "holds the days before it only\n");
            outputs = closed_days;
            break;
          case Outcome::FolderNotSynced:
            EXPECT_EQ(result.status, kExitFailure);
            EXPECT_EQ(result.err, folder.summary_path() +
                                      ": in place, but its folder did not sync: " + message + "\n");
            outputs = complete;
            break;
          case Outcome::ReadError: {
            EXPECT_EQ(result.status, kExitFailure);
            static const std::regex kReadError("(.*):[1-9][0-9]*: read error: (.*)\n");
            std::smatch parts;
            ASSERT_TRUE(std::regex_match(result.err, parts, kReadError)) << result.err;
            EXPECT_EQ(parts[2], message);
            EXPECT_EQ(std::ranges::count(folder.exports(), parts[1].str()), 1) << result.err;
            if (!expected->detail.empty()) {
              EXPECT_EQ(result.err, folder.folder() + "/" + expected->detail +
                                        ": read error: " + message + "\n");
            }
            named_by_read_errors.insert(parts[1]);
            break;
          }
        }
        EXPECT_EQ(result.out, out);
        expect_same_files(folder.outputs(), outputs);
      }
    }
  }
  // Every entry of the table was met by a call of the run, and a read error of every export
  // read was told.
  EXPECT_EQ(met.size(), table.size());
  EXPECT_EQ(named_by_read_errors,
            std::set<std::string>(folder.exports().begin(), folder.exports().end()));
}

// Every call of every kind, interrupted (EINTR) once, in turn: its first calls and later ones.
// Each is made again, or passed over where its failure changes nothing (close), and the run
// writes the files, the console bytes and the status of a run without faults.
TEST(EveryInterruptedCall, ChangesNothing) {
  Scenario with_report = kMidMonth;
  with_report.name = "MidMonthWithReport";
  with_report.with_dir = true;
  with_report.stale_temp_file = true;
  with_report.options = {"--report", "--verbose"};
  Scenario named = kMidMonth;
  named.name = "MidMonthNamed";
  named.named = true;
  named.stale_temp_file = true;
  named.options = {"--verbose"};
  // The run of the 1st of March that found the next month's export unopened once interrupted.
  Scenario month_end = kMonthEnd;
  month_end.options = {"--verbose"};
  // A reference export large enough to be read ahead on other threads, where the machine has the
  // processors for it.
  Scenario read_ahead = month_end;
  read_ahead.name = "MonthEndReadAhead";
  read_ahead.interval_seconds = 60;

  std::set<Call> interrupted;
  for (const Scenario& scenario : {with_report, named, month_end, read_ahead}) {
    SCOPED_TRACE(scenario.name);
    const bool with_averages = std::ranges::count(scenario.options, "--report") != 0;
    const ScenarioRun folder(scenario);
    test::FaultyCalls counting;
    const auto clean = folder.run(counting);
    ASSERT_EQ(clean.status, kExitSuccess) << clean.err;
    ASSERT_TRUE(clean.out.starts_with("wrote " + folder.summary_path() + ": days 1-" +
                                      std::to_string(scenario.days) + ", 4 stations\n"))
        << clean.out;
    const auto clean_outputs = folder.outputs();
    // The previous export's evening is read back from its end, and forwards from there.
    EXPECT_GT(counting.count(Call::Pread), 0);

    for (std::size_t k = 0; k < test::kCallKinds; ++k) {
      const auto kind = static_cast<Call>(k);
      const int count = counting.count(kind);
      // The workers' last preads, past the end of the file, vary in number with their timing.
      // So do the readdirs of the report's look for earlier years' exports, made beside the
      // summary's commit: the folder shows the summary's temporary name between its link and its
      // rename, or not, one readdir more or less.
      int last = count;
      if (kind == Call::Pread) last = count / 2;
      if (kind == Call::Readdir && with_averages) last = count - 1;
      for (const int nth : std::set<int>{1, 2, 3, last / 2, last}) {
        if (nth < 1 || nth > last) continue;
        SCOPED_TRACE(std::string(test::call_name(kind)) + " #" + std::to_string(nth));
        folder.reset();
        test::FaultyCalls calls;
        calls.fail(kind, nth, EINTR);
        const auto result = folder.run(calls);
        EXPECT_EQ(calls.failed(), 1);
        EXPECT_EQ(result.status, clean.status);
        EXPECT_EQ(result.out, clean.out);
        EXPECT_EQ(result.err, clean.err);
        expect_same_files(folder.outputs(), clean_outputs);
        interrupted.insert(kind);
      }
    }
  }
  // Every kind but the console's, which a captured console does not make (see console_test).
  EXPECT_EQ(interrupted.size(), test::kCallKinds - 3);
  EXPECT_EQ(interrupted.count(Call::Pread), 1U);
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

// --year, --records and --catch-up over November 2023 to February 2024, March's first hours
// there, with every call of every kind failed in turn while a sound run's files are in place:
// each run ends truthfully (a failure it does not pass over is told and gives a status other
// than 0) and leaves every file as the sound run wrote it: no table is replaced by a lesser one,
// and no stray file is left.
// November 2023 to February 2024, March's first hours there: a folder for --year 2024, --records
// and --catch-up on the 1st of March.
class HistoryFolder {
 public:
  HistoryFolder() {
    for (const YearMonth month : {YearMonth{2023, 11}, {2023, 12}, {2024, 1}, {2024, 2}}) {
      folder_.write_export(month.year, month.month, 3600);
      exports_.push_back(test::RunFolder::export_name(month.year, month.month));
    }
    folder_.write_export(2024, 3, 3600, samplegen::month_start_utc(2024, 3) + 12 * 3600);
    exports_.push_back(test::RunFolder::export_name(2024, 3));
  }

  const test::RunFolder& folder() const { return folder_; }
  const std::vector<std::string>& exports() const { return exports_; }
  // Every file of the folder but the exports, with its bytes.
  Files outputs() const {
    Files files;
    for (const std::string& name : folder_.entries()) {
      if (std::ranges::count(exports_, name) == 0) files[name] = read_file(folder_.path_of(name));
    }
    return files;
  }
  void put_back(const Files& files) const {
    for (const auto& [name, bytes] : outputs()) fs::remove(folder_.path_of(name));
    for (const auto& [name, bytes] : files) write_file(folder_.path_of(name), bytes);
  }

 private:
  test::RunFolder folder_;
  std::vector<std::string> exports_;
};

TEST(EveryFailingHistoryCall, EndsTruthfullyAndNeverReplacesATableByALesserOne) {
  const HistoryFolder history;
  const test::RunFolder& folder = history.folder();
  const auto outputs = [&] { return history.outputs(); };
  const auto put_back = [&](const Files& files) { history.put_back(files); };
  const LocalClock clock = kFirstOfMarch;
  const std::string dir = "--dir=" + folder.folder();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{dir, "--year", "2024"}, {dir, "--records"}, {dir, "--catch-up"}}) {
    SCOPED_TRACE(arguments[1]);
    test::FaultyCalls counting;
    const auto sound = folder.run_with(arguments, clock, counting);
    ASSERT_EQ(sound.status, kExitSuccess) << sound.err;
    const Files written = outputs();
    ASSERT_FALSE(written.empty());
    int told = 0;
    for (std::size_t k = 0; k < test::kCallKinds; ++k) {
      const auto kind = static_cast<Call>(k);
      for (int nth = 1; nth <= counting.count(kind); ++nth) {
        SCOPED_TRACE(std::string(test::call_name(kind)) + " #" + std::to_string(nth));
        put_back(written);
        test::FaultyCalls calls;
        calls.fail(kind, nth, EIO);
        const auto result = folder.run_with(arguments, clock, calls);
        expect_same_files(outputs(), written);
        if (result.status != kExitSuccess) {
          EXPECT_FALSE(result.err.empty());
          ++told;
        }
      }
    }
    EXPECT_GT(told, 0);
  }
}

// A run out of memory while it reads or writes a file: every read and every write of a run, in
// turn, throws std::bad_alloc. The run ends with status 1 and its first line names the file being
// read or written, at the line when an export's records were being read; every file is either as
// before the run or as a sound run writes it, none half written. A month run tells that line only,
// and keeps the earlier summary unless it was in place before the report ran out; --year and
// --records, their sound files in place, keep them, the lines after it saying so.
TEST(EveryCallOutOfMemory, EndsTheRunNamingTheFileBeingReadOrWritten) {
  const HistoryFolder history;
  const std::string history_dir = "--dir=" + history.folder().folder();
  const std::string history_path = history.folder().folder() + "/";

  Scenario with_report = kMidMonth;
  with_report.name = "MidMonthWithReport";
  with_report.options = {"--report"};
  const struct {
    std::string name;
    std::optional<Scenario> month;            // else a history run of `arguments`
    std::vector<std::string> arguments = {};  // of the history run
    std::vector<std::string> written = {};    // besides the summary, or the history's files
    std::vector<std::string> unread = {};     // of the history's exports
  } runs[] = {
      {"month run", kMidMonth},
      {"month run with --report",
       with_report,
       {},
       {"Tavrolin_2024-03.html", "Tavrolin_2024-03.month.csv", "Tavrolin_2024-03.tidy.csv",
        "Tavrolin_2024-03.qc.csv", "index.html"}},
      {"--year",
       std::nullopt,
       {history_dir, "--year", "2024"},
       {"Tavrolin_2024.year.csv", "Tavrolin_2024.html", "index.html"},
       // A month of an earlier year that the page of a year shown to February averages nothing
       // of.
       {"Quarn_2023-11.txt"}},
      {"--records",
       std::nullopt,
       {history_dir, "--records"},
       {"Tavrolin_records.csv", "Tavrolin_records.html", "index.html"}},
  };
  static const std::regex kOutOfMemory("(.*?)(:[1-9][0-9]*)?: out of memory\n([\\s\\S]*)");
  static const std::regex kKept(".*: kept, it holds .*, which this run could not read\n");
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    std::optional<ScenarioRun> month_folder;
    std::set<std::string> read;  // the files read, with their folder
    std::set<std::string> expected_written;
    if (run.month) {
      month_folder.emplace(*run.month);
      read.insert(month_folder->exports().begin(), month_folder->exports().end());
      expected_written.insert(month_folder->summary_path());
      for (const std::string& name : run.written) {
        expected_written.insert(month_folder->folder() + "/" + name);
      }
    } else {
      for (const std::string& name : history.exports()) {
        if (std::ranges::count(run.unread, name) == 0) read.insert(history_path + name);
      }
      for (const std::string& name : run.written) expected_written.insert(history_path + name);
    }
    const auto run_with = [&](test::FaultyCalls& calls) {
      if (month_folder) return month_folder->run(calls);
      return history.folder().run_with(run.arguments, kFirstOfMarch, calls);
    };
    const auto outputs = [&] { return month_folder ? month_folder->outputs() : history.outputs(); };

    test::FaultyCalls counting;
    const auto sound = run_with(counting);
    ASSERT_EQ(sound.status, kExitSuccess) << sound.err;
    const Files complete = outputs();
    const Files before =
        month_folder
            ? Files{{fs::path(month_folder->summary_path()).filename().string(), kEarlierSummary}}
            : complete;
    // The summary written, a report file that ran out after it.
    Files summary_only = before;
    if (month_folder) {
      const std::string summary = fs::path(month_folder->summary_path()).filename().string();
      summary_only[summary] = complete.at(summary);
    }

    std::set<std::string> named_written;
    // Runs out of memory at the `nth` call of `kind` (on the file `path`, when given): false when
    // the run made fewer such calls.
    const auto runs_out = [&](Call kind, int nth, const std::string& path) {
      if (month_folder) {
        month_folder->reset();
      } else {
        history.put_back(complete);
      }
      test::FaultyCalls calls;
      calls.run_out_of_memory(kind, nth, path);
      const auto result = run_with(calls);
      if (calls.failed() == 0) return false;
      EXPECT_EQ(result.status, kExitFailure);
      EXPECT_EQ(result.out, "");
      std::smatch parts;
      EXPECT_TRUE(std::regex_match(result.err, parts, kOutOfMemory)) << result.err;
      const std::string named = parts[1];
      const std::string rest = parts[3];
      if (month_folder) {
        EXPECT_EQ(rest, "");
      } else {
        EXPECT_TRUE(rest.empty() || std::regex_match(rest, kKept)) << rest;
      }
      if (kind == Call::Read || kind == Call::Pread) {
        EXPECT_EQ(named, path);
      } else {
        EXPECT_EQ(expected_written.count(named), 1U) << named;
        EXPECT_FALSE(parts[2].matched);
        named_written.insert(named);
      }
      const bool after_summary =
          month_folder && kind == Call::Write && named != month_folder->summary_path();
      expect_same_files(outputs(), after_summary ? summary_only : before);
      return true;
    };
    // A history run reads each export, opened once for the months that read it, each at its own
    // place: by pread.
    const Call reads = month_folder ? Call::Read : Call::Pread;
    for (const std::string& path : read) {
      int nth = 1;
      while (true) {
        SCOPED_TRACE(path + ", read #" + std::to_string(nth));
        if (!runs_out(reads, nth, path)) break;
        ++nth;
      }
      EXPECT_GT(nth, 1);
    }
    for (int nth = 1; nth <= counting.count(Call::Write); ++nth) {
      SCOPED_TRACE("write #" + std::to_string(nth));
      EXPECT_TRUE(runs_out(Call::Write, nth, ""));
    }
    // Every file written was named by a write that ran out.
    EXPECT_EQ(named_written, expected_written);
  }
}

}  // namespace
}  // namespace tavrolin
