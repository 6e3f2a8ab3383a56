// The whole run in process, on a console the test plays: the report of an export that did not
// open, the screen clear only of a bare run on a terminal, and the key wait only when a key can be
// typed.
#include "run/run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/export_text.hpp"
#include "support/files.hpp"
#include "support/sample_exports.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";

// Records what the run shows; a key wait returns at once and notes what was shown by then.
class PlayedConsole final : public Console {
 public:
  PlayedConsole(bool out_is_terminal, bool in_is_terminal)
      : out_is_terminal_(out_is_terminal), in_is_terminal_(in_is_terminal) {}

  std::ostream& out() override { return out_; }
  std::ostream& err() override { return err_; }
  bool out_is_terminal() override { return out_is_terminal_; }
  bool in_is_terminal() override { return in_is_terminal_; }
  void wait_key() override { shown_at_key_waits_.push_back(out_.str()); }

  std::string shown() const { return out_.str(); }
  std::string errors() const { return err_.str(); }
  const std::vector<std::string>& shown_at_key_waits() const { return shown_at_key_waits_; }

 private:
  bool out_is_terminal_;
  bool in_is_terminal_;
  std::ostringstream out_;
  std::ostringstream err_;
  std::vector<std::string> shown_at_key_waits_;
};

std::string not_found(const std::string& path) {
  return "\nFichier " + path + " introuvable.\n\nFin du traitement. Tapez une touche.\n";
}

std::string unreadable(const std::string& path) {
  return "\nErreur de lecture du fichier : " + path + "\n\nFin du traitement. Tapez une touche.\n";
}

enum class Entry { Missing, Export, LinkToItself, Folder };

void make_entry(const fs::path& path, Entry entry) {
  switch (entry) {
    case Entry::Missing:
      break;
    case Entry::Export:
      // Never read: the run must stop before it reads any record.
      test::write_file(path, "Date;Heure\r\n");
      break;
    case Entry::LinkToItself:
      fs::create_symlink(path.filename(), path);
      break;
    case Entry::Folder:
      fs::create_directory(path);
      break;
  }
}

class RunInProcess : public ::testing::Test {
 protected:
  // The executable's name in the folder of the exports: the run finds its files beside it.
  int run_at(const LocalClock& clock, Console& console) const {
    return run({{}, clock, (folder_ / "tavrolin").string()}, console);
  }
  std::string in_folder(const std::string& name) const { return (folder_ / name).string(); }

  test::TempDir folder_;
};

// On 15 March 2024 at 10:00 the run needs February and March; April is optional.
constexpr LocalClock kMidMarch{2024, 3, 15, 10};

TEST_F(RunInProcess, ReportsTheFirstExportThatDidNotOpenAndLeavesTheFolderAlone) {
  const std::string previous = "Quarn_2024-02.txt";
  const std::string reference = "Quarn_2024-03.txt";
  // What the month needs each export for, and where one that is not there goes.
  const std::string kForPrevious =
      ": the summary of 2024-03 needs the export of 2024-02 for its station line and the evening "
      "of 29/02/2024";
  const std::string kForReference =
      ": the summary of 2024-03 needs the export of 2024-03 for its own records";
  const std::string kCopyIt = "; copy it from the logger into " + in_folder("");
  const struct {
    const char* name;
    Entry previous;
    Entry reference;
    std::string report;
    std::string error_line;  // on stderr, for a run whose console nobody reads
  } cases[] = {
      {"previous missing", Entry::Missing, Entry::Export, not_found(in_folder(previous)),
       in_folder(previous) + ": No such file or directory" + kForPrevious + kCopyIt},
      {"both missing", Entry::Missing, Entry::Missing, not_found(in_folder(previous)),
       in_folder(previous) + ": No such file or directory" + kForPrevious + kCopyIt},
      {"reference missing", Entry::Export, Entry::Missing, not_found(in_folder(reference)),
       in_folder(reference) + ": No such file or directory" + kForReference + kCopyIt},
      {"reference a link to itself", Entry::Export, Entry::LinkToItself,
       unreadable(in_folder(reference)),
       in_folder(reference) + ": Too many levels of symbolic links" + kForReference},
      // A folder opens, and is refused only when read: the missing export is the one reported.
      {"previous a folder, reference missing", Entry::Folder, Entry::Missing,
       not_found(in_folder(reference)),
       in_folder(reference) + ": No such file or directory" + kForReference + kCopyIt},
      {"previous a link to itself, reference missing", Entry::LinkToItself, Entry::Missing,
       unreadable(in_folder(previous)),
       in_folder(previous) + ": Too many levels of symbolic links" + kForPrevious},
  };
  const std::string old_summary = "an earlier run's summary;\r\n01/03/2024;1.0;\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : {previous, reference}) fs::remove_all(folder_ / name);
    make_entry(folder_ / previous, c.previous);
    make_entry(folder_ / reference, c.reference);
    test::write_file(folder_ / "Tavrolin_2024-03.csv", old_summary);
    const std::vector<std::string> before = test::list_folder(folder_.path());
    PlayedConsole console(false, false);

    EXPECT_EQ(run_at(kMidMarch, console), kExitOpenFailure);

    EXPECT_EQ(console.shown(), c.report);
    EXPECT_EQ(console.errors(), "tavrolin: " + c.error_line + "\n");
    EXPECT_EQ(test::read_file(folder_ / "Tavrolin_2024-03.csv"), old_summary);
    EXPECT_EQ(test::list_folder(folder_.path()), before);
  }
}

// The screen is cleared first only when stdout is a terminal; the report of a failed open waits
// for a key, after it is wholly shown, only when stdin is a terminal; a run that writes its
// summary shows nothing else and never waits.
TEST_F(RunInProcess, ClearsOnlyATerminalAndWaitsForAKeyOnlyWhenOneCanBeTyped) {
  const struct {
    const char* name;
    bool out_is_terminal;
    bool in_is_terminal;
  } consoles[] = {
      {"both terminals", true, true},
      {"stdout a terminal, stdin a pipe", true, false},
      {"stdout a pipe, stdin a terminal", false, true},
      {"neither a terminal", false, false},
  };
  // On 2 February 2024 at 10:00 the 1st is closed: all of January and February up to 09:00.
  test::write_sample_export(folder_.path(), 2024, 1);
  test::write_sample_export(folder_.path(), 2024, 2, test::utc_of("02/02/2024 10:00"));
  for (const auto& c : consoles) {
    SCOPED_TRACE(c.name);
    const std::string clear = c.out_is_terminal ? std::string(kClearScreen) : "";

    PlayedConsole failing(c.out_is_terminal, c.in_is_terminal);
    EXPECT_EQ(run_at(kMidMarch, failing), kExitOpenFailure);
    const std::string report = clear + not_found(in_folder("Quarn_2024-03.txt"));
    EXPECT_EQ(failing.shown(), report);
    EXPECT_EQ(failing.shown_at_key_waits(),
              c.in_is_terminal ? std::vector<std::string>{report} : std::vector<std::string>{});

    fs::remove(folder_ / "Tavrolin_2024-02.csv");
    PlayedConsole succeeding(c.out_is_terminal, c.in_is_terminal);
    EXPECT_EQ(run_at({2024, 2, 2, 10}, succeeding), kExitSuccess);
    EXPECT_EQ(succeeding.shown(), clear);
    EXPECT_EQ(succeeding.errors(), "");
    EXPECT_TRUE(succeeding.shown_at_key_waits().empty());
    EXPECT_NE(test::read_file(folder_ / "Tavrolin_2024-02.csv").find("\r\n01/02/2024;"),
              std::string::npos);
  }
}

// A command typed with any option stays on the terminal above what the run tells; a run without
// arguments clears it even when TAVROLIN_DIR names its folder.
TEST_F(RunInProcess, OnlyTheBareRunClearsTheTerminal) {
  for (const int month : {1, 2, 3}) test::write_sample_export(folder_.path(), 2024, month);
  const std::string dir = "--dir=" + folder_.path().string();
  const struct {
    std::vector<std::string> arguments;
    std::string variable;
    int status;
    bool cleared;
  } cases[] = {
      {{}, "", kExitSuccess, true},
      {{}, folder_.path().string(), kExitSuccess, true},
      {{"--month=2024-02"}, "", kExitSuccess, false},
      {{"--verbose"}, "", kExitSuccess, false},
      {{"--report", "--month=2024-02"}, "", kExitSuccess, false},
      {{dir}, "", kExitSuccess, false},
      // The report of an export that did not open, and its key wait, come all the same.
      {{"--month=2023-06"}, "", kExitOpenFailure, false},
  };
  for (const auto& c : cases) {
    std::string name = "TAVROLIN_DIR '" + c.variable + "'";
    for (const std::string& argument : c.arguments) name += ' ' + argument;
    SCOPED_TRACE(name);
    PlayedConsole console(true, true);
    const RunInputs inputs{
        c.arguments, {2024, 3, 1, 10}, (folder_ / "tavrolin").string(), c.variable};
    EXPECT_EQ(run(inputs, console), c.status) << console.errors();
    EXPECT_EQ(console.shown().starts_with(kClearScreen), c.cleared) << console.shown();
    EXPECT_EQ(console.shown().find(kClearScreen, c.cleared ? 1 : 0), std::string::npos);
    EXPECT_EQ(console.shown_at_key_waits().size(), c.status == kExitOpenFailure ? 1u : 0u);
  }
}

}  // namespace
}  // namespace tavrolin
