// The real executable's command line: --help and --version, every refused option or value with
// its exact message, --month against a run under a faked clock, and --dir from elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/installed.hpp"
#include "support/files.hpp"
#include "support/sample_exports.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

using test::Installed;
using test::ProgramResult;
using Arguments = std::vector<std::string>;

// Brackets keep the arguments apart in a failure trace: `--month` and `2024-00` give
// `[--month][2024-00]`, and an empty argument would still show as `[]`.
std::string joined(const Arguments& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

// What the install folder lists when a run has left nothing beside the executable.
const std::vector<std::string> kJustTheProgram{"tavrolin"};

TEST_F(Installed, HelpAndVersionGoToStandardOutput) {
  const ProgramResult help = run_with({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: tavrolin [OPTION]...\n")) << help.out;
  // The exit statuses are searched with their line break and indent, so a digit elsewhere in the
  // text cannot stand in for a missing row of the list.
  for (const char* needed :
       {"--month=YYYY-MM", "--dir=DIR", "--verbose", "--catch-up", "--help", "--version",
        "Quarn_<year>-<MM>.txt", "Tavrolin_<year>-<MM>.csv", "from 09:00", "TAVROLIN_DIR",
        "Exit status:", "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  64 "}) {
    EXPECT_NE(help.out.find(needed), std::string::npos) << needed;
  }

  const ProgramResult version = run_with({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.err, "");
  // TAVROLIN_VERSION is joined to its neighbours by the preprocessor and compiler, so it has to be
  // a string literal.
  EXPECT_TRUE(version.out.starts_with("tavrolin " TAVROLIN_VERSION "\nCopyright (C) "))
      << version.out;
  EXPECT_NE(version.out.find("\nLicense MIT"), std::string::npos);
  EXPECT_TRUE(version.out.ends_with("There is NO WARRANTY, to the extent permitted by law.\n"));
  EXPECT_EQ(test::list_folder(install_.path()), kJustTheProgram);
}

// `first_line` leaves out the program's name and the closing hint, which the loop adds to every
// case. `--ver` begins both `--verbose` and `--version`, so it is refused as ambiguous. After
// `--`, even `--help` is an operand. `--month=` does have an argument, an empty one, so it is told
// as an invalid month and not as a missing argument.
TEST_F(Installed, EveryRefusedCommandLineNamesItsFaultAndEndsWith64) {
  const struct {
    Arguments arguments;
    std::string first_line;
  } cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus=2024-02"}, "unrecognized option '--bogus=2024-02'"},
      {{"--ver"}, "option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
      {{"--month"}, "option '--month' requires an argument"},
      {{"--verbose", "--dir"}, "option '--dir' requires an argument"},
      {{"--version=1"}, "option '--version' doesn't allow an argument"},
      {{"--verbose=1"}, "option '--verbose' doesn't allow an argument"},
      {{"-h"}, "invalid option -- 'h'"},
      {{"2024-03"}, "extra operand '2024-03'"},
      {{"--verbose", "--", "--help"}, "extra operand '--help'"},
      {{"--month=2024-13"}, "invalid month '2024-13': expected YYYY-MM, the month from 01 to 12"},
      {{"--month", "2024-00"},
       "invalid month '2024-00': expected YYYY-MM, the month from 01 to 12"},
      {{"--month=2024-2"}, "invalid month '2024-2': expected YYYY-MM, the month from 01 to 12"},
      {{"--month=24-02"}, "invalid month '24-02': expected YYYY-MM, the month from 01 to 12"},
      {{"--month=2024/02"}, "invalid month '2024/02': expected YYYY-MM, the month from 01 to 12"},
      {{"--month="}, "invalid month '': expected YYYY-MM, the month from 01 to 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const ProgramResult result = run_with(c.arguments);
    EXPECT_EQ(result.exit_status, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "tavrolin: " + c.first_line + "\nTry 'tavrolin --help' for more information.\n");
  }
  // A refused command line must leave both the install folder and the working folder as they were.
  EXPECT_EQ(test::list_folder(install_.path()), kJustTheProgram);
  EXPECT_TRUE(test::list_folder(work_.path()).empty());
}

TEST_F(Installed, ADirThatIsNotAFolderEndsWith1AndWritesNothing) {
  test::TempDir data;
  test::write_sample_export(data.path(), 2024, 1);
  // This plain file carries the name of the export for the month asked for, and is then itself
  // given as the folder. The two cases thus tell a path that does not exist from one that exists
  // but is no folder.
  test::write_file(data / "Quarn_2024-02.txt", "a plain file\n");
  // The listing is taken after the setup and before the runs, so the comparison at the end shows
  // only what the runs added or removed.
  const std::vector<std::string> before = test::list_folder(data.path());
  const struct {
    std::string dir;
    std::string error;
  } cases[] = {
      {(data / "missing").string(), "No such file or directory"},
      {(data / "Quarn_2024-02.txt").string(), "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    // Even with `--verbose`, standard output must stay empty, as nothing was written.
    const ProgramResult result = run_with({"--month=2024-02", "--dir=" + c.dir, "--verbose"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tavrolin: " + c.dir + ": " + c.error + "\n");
  }
  EXPECT_EQ(test::list_folder(data.path()), before);
  EXPECT_EQ(test::list_folder(install_.path()), kJustTheProgram);
  EXPECT_TRUE(test::list_folder(work_.path()).empty());
}

TEST_F(Installed, DirReadsAndWritesThereWhateverTheWorkingDirectory) {
  test::TempDir data;
  test::write_sample_export(data.path(), 2024, 1);
  test::write_sample_export(data.path(), 2024, 2);
  test::write_sample_export(data.path(), 2024, 3);
  // The executable's own folder holds exports of the same months that would fail the run.
  for (const char* name : {"Quarn_2024-01.txt", "Quarn_2024-02.txt", "Quarn_2024-03.txt"}) {
    test::write_file(install_ / name, "not an export\n");
  }

  // Both options take their value as a separate argument here; the second run below uses the `=`
  // form.
  const ProgramResult result = run_with({"--dir", data.path().string(), "--month", "2024-02"});

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  const std::string summary = test::read_file(data / "Tavrolin_2024-02.csv");
  // The row of 29 February needs the March export, so finding it shows that the next month was
  // read from the given folder too. The line break before the date ties the match to the start of
  // a row.
  EXPECT_NE(summary.find("\r\n29/02/2024;"), std::string::npos);
  EXPECT_EQ(test::list_folder(install_.path()),
            (std::vector<std::string>{"Quarn_2024-01.txt", "Quarn_2024-02.txt", "Quarn_2024-03.txt",
                                      "tavrolin"}));
  EXPECT_TRUE(test::list_folder(work_.path()).empty());

  // The folder now ends in a slash, yet the path in the message must not show it doubled. The
  // second run meets the summary of the first and must leave the same content, not add to it.
  const ProgramResult verbose =
      run_with({"--verbose", "--dir=" + data.path().string() + "/", "--month=2024-02"});
  EXPECT_EQ(verbose.exit_status, 0);
  EXPECT_EQ(verbose.out, "wrote " + (data / "Tavrolin_2024-02.csv").string() + ": days 1-29, " +
                             std::to_string(test::kSampleStations) + " stations\n");
  EXPECT_EQ(test::read_file(data / "Tavrolin_2024-02.csv"), summary);
}

TEST_F(Installed, TheDirVariableIsTheFolderWhenDirIsNotGiven) {
  test::TempDir data;
  for (const int month : {1, 2, 3}) test::write_sample_export(data.path(), 2024, month);
  auto variables = test::common_variables();
  // An entry already there is removed before the test's own is added, since with two of the same
  // name it would be unclear which one the program sees.
  std::erase_if(variables, [](const auto& variable) { return variable.first == "TAVROLIN_DIR"; });
  variables.emplace_back("TAVROLIN_DIR", data.path().string());

  // The program is started directly, not through `run_with`, because the test needs its own
  // environment. The working folder is `work_`, so the folder in the message can only come from
  // the variable.
  const ProgramResult result = test::run_program({executable().string(),
                                                  {"--month=2024-02", "--verbose"},
                                                  test::environment_with(variables),
                                                  work_.path()});

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "wrote " + (data / "Tavrolin_2024-02.csv").string() + ": days 1-29, " +
                            std::to_string(test::kSampleStations) + " stations\n");
  EXPECT_EQ(test::list_folder(install_.path()), kJustTheProgram);
  EXPECT_TRUE(test::list_folder(work_.path()).empty());
}

using MonthOption = test::InstalledUnderFakeClock;

// Each case runs the program twice on the same exports, first by the clock and then by `--month`,
// and wants the same status, output and summary from both.
TEST_F(MonthOption, APastMonthIsWhatARunOnTheFirstOfTheNextMonthAt9Wrote) {
  const struct {
    const char* month;
    const char* clock;
    const char* summary;
    bool next_export;
  } cases[] = {
      {"2024-02", "2024-03-01 09:00:00", "Tavrolin_2024-02.csv", true},
      // December hands over into January of the next year; without that export the last day
      // stays out of both runs alike.
      {"2024-12", "2025-01-01 09:00:00", "Tavrolin_2024-12.csv", true},
      {"2024-12", "2025-01-01 09:00:00", "Tavrolin_2024-12.csv", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.month) + (c.next_export ? "" : " without the next export"));
    // Everything but the executable goes before each case. Otherwise the January 2025 export of
    // the second case would still be there in the third, which is about its absence.
    for (const auto& entry : std::filesystem::directory_iterator(install_.path())) {
      if (entry.path().filename() != "tavrolin") std::filesystem::remove(entry.path());
    }
    const int year = std::stoi(std::string(c.month).substr(0, 4));
    const int month = std::stoi(std::string(c.month).substr(5, 2));
    // The month before is written as well, with January going back to December of the year before:
    // 2024-02 gives 2024-01, and 2024-12 gives 2024-11.
    test::write_sample_export(install_.path(), month == 1 ? year - 1 : year,
                              month == 1 ? 12 : month - 1);
    test::write_sample_export(install_.path(), year, month);
    if (c.next_export) {
      // December goes on to January of the next year: 2024-12 gives 2025-01.
      test::write_sample_export(install_.path(), month == 12 ? year + 1 : year,
                                month == 12 ? 1 : month + 1);
    }

    const ProgramResult clocked = run_at(c.clock);
    // The first summary is kept in memory and its file removed, so the file read at the end can
    // only come from the run with `--month`.
    const std::string expected = test::read_file(install_ / c.summary);
    std::filesystem::remove(install_ / c.summary);
    // The clock of this run picks another month: only the option decides.
    const ProgramResult optioned = run_with({"--month", c.month});

    EXPECT_EQ(optioned.exit_status, clocked.exit_status);
    // Two runs that failed alike would also be equal, so the status itself is fixed: 0 with the
    // next export, 3 without it.
    EXPECT_EQ(optioned.exit_status, c.next_export ? 0 : 3);
    EXPECT_EQ(optioned.out, clocked.out);
    EXPECT_EQ(optioned.err, clocked.err);
    EXPECT_EQ(test::read_file(install_ / c.summary), expected);
  }
}

// The generator is a program of its own and needs no installed folder, so these tests do without
// the fixture. A bad value and a missing required option end with the same status and hint as a
// fault in the options themselves.
TEST(SampleGenerator, RefusesABadCommandLineInGetoptsWordingWith64) {
  const struct {
    Arguments arguments;
    std::string first_line;
  } cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--year", "2024", "--month"}, "option '--month' requires an argument"},
      {{"--help=1"}, "option '--help' doesn't allow an argument"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"--year=2024", "--month=2", "March"}, "extra operand 'March'"},
      {{"--year=2024", "--month=two"}, "invalid month: \"two\""},
      {{"--year=2024"}, "--year and --month are required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const ProgramResult result =
        test::run_program({TAVROLIN_SAMPLEGEN, c.arguments, test::run_environment(), {}});
    EXPECT_EQ(result.exit_status, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tavrolin-samplegen: " + c.first_line +
                              "\nTry 'tavrolin-samplegen --help' for more information.\n");
  }
  // Here `-h` is a valid short option, unlike in the main program, which refuses it.
  const ProgramResult help =
      test::run_program({TAVROLIN_SAMPLEGEN, {"-h"}, test::run_environment(), {}});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: tavrolin-samplegen")) << help.out;
}

TEST(SampleGenerator, ShowsTheVersionOfTheProgramItComesWith) {
  // `--year` without `--month` is refused in the test above, so a status of 0 here shows that
  // `--version` is answered before the required options are checked.
  const ProgramResult version = test::run_program(
      {TAVROLIN_SAMPLEGEN, {"--year=2024", "--version"}, test::run_environment(), {}});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(version.out.starts_with("tavrolin-samplegen " TAVROLIN_VERSION "\nCopyright (C) "))
      << version.out;
  EXPECT_TRUE(version.out.ends_with("There is NO WARRANTY, to the extent permitted by law.\n"));
}

}  // namespace
}  // namespace tavrolin
