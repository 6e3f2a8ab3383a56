// The command line: GNU-style reading of the options, getopt's wording for what it refuses, and
// whole runs in process with --month, --dir and --verbose on generated exports.
#include "run/options.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "samplegen/samplegen.hpp"
#include "support/captured_console.hpp"
#include "support/files.hpp"
#include "support/sample_exports.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

using Arguments = std::vector<std::string>;

// Brackets each argument, so that an empty one or one holding a space stays visible in a failure
// trace: {"--month", "2024-02"} gives "[--month][2024-02]", {""} gives "[]", and no arguments give
// an empty text.
std::string joined(const Arguments& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

// Turns the thrown refusal into a string that a table can compare. "accepted" equals none of the
// expected messages, so a command line wrongly let through fails with a readable difference. Only
// UsageError is caught; any other exception leaves the helper and fails the test.
std::string refusal(const Arguments& arguments) {
  try {
    parse_options(arguments);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "accepted";
}

// The rows fix the less obvious readings: an option that needs a value takes the next word even if
// it looks like an option ("--dir" then "--month=2024-02"), a value is split off at the first '='
// only ("--di=a=b" gives "a=b"), and the later of two --month values wins.
TEST(ParseOptions, ValuesInEitherGnuFormAbbreviationsAndTheEndOfOptions) {
  const struct {
    Arguments arguments;
    bool verbose;
    std::optional<std::string> month;  // "YYYY-MM"
    // No --dir (nullopt) and an empty one ("--dir=" gives "") are different results and must stay
    // so.
    std::optional<std::string> dir;
    // This field and the next have defaults, so rows that involve neither option can stop after
    // dir.
    bool catch_up = false;
    std::optional<std::string> config = std::nullopt;
  } cases[] = {
      {{}, false, std::nullopt, std::nullopt},
      {{"--month=2024-02"}, false, "2024-02", std::nullopt},
      {{"--month", "2024-02"}, false, "2024-02", std::nullopt},
      {{"--mon", "1999-12"}, false, "1999-12", std::nullopt},
      {{"--dir=/data/logger", "--verbose"}, true, std::nullopt, "/data/logger"},
      {{"--verbose", "--dir", "--month=2024-02"}, true, std::nullopt, "--month=2024-02"},
      {{"--verb", "--di=a=b"}, true, std::nullopt, "a=b"},
      {{"--month=2024-02", "--month=2025-11"}, false, "2025-11", std::nullopt},
      {{"--dir="}, false, std::nullopt, ""},
      {{"--verbose", "--"}, true, std::nullopt, std::nullopt},
      {{"--catch-up", "--month=2024-02"}, false, "2024-02", std::nullopt, true},
      // No other option starts with "ca" or "co": two letters are enough.
      {{"--ca", "--verb"}, true, std::nullopt, std::nullopt, true},
      {{"--co", "q.toml", "--verb"}, true, std::nullopt, std::nullopt, false, "q.toml"},
      {{"--config=a=b.toml"}, false, std::nullopt, std::nullopt, false, "a=b.toml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const Options options = parse_options(c.arguments);
    EXPECT_EQ(options.verbose, c.verbose);
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.version);
    EXPECT_EQ(options.dir, c.dir);
    EXPECT_EQ(options.catch_up, c.catch_up);
    EXPECT_EQ(options.config, c.config);
    // ASSERT, not EXPECT: the block below dereferences options.month, so a mismatch has to end the
    // test before it gets there.
    ASSERT_EQ(options.month.has_value(), c.month.has_value());
    if (c.month) {
      // Cuts the expected text by position: "2024-02" gives 2024 from the first four characters
      // and 2 from the two after the dash.
      EXPECT_EQ(options.month->year, std::stoi(c.month->substr(0, 4)));
      EXPECT_EQ(options.month->month, std::stoi(c.month->substr(5, 2)));
    }
  }
}

// Both command lines carry --dir because either option is refused without it. Each result is also
// checked for the other option, since the two cannot be combined.
TEST(ParseOptions, YearAndRecordsReadAFolder) {
  const Options year = parse_options({"--year", "2023", "--dir=d", "--verbose"});
  EXPECT_EQ(year.year, 2023);
  EXPECT_FALSE(year.records);
  const Options records = parse_options({"--rec", "--dir=d"});
  EXPECT_TRUE(records.records);
  EXPECT_FALSE(records.year);
}

TEST(ParseOptions, HelpAndVersionEndTheReading) {
  // "--bogus" and "x" would each be refused if they were read; that no UsageError comes shows the
  // reading stopped at --help. What stood before it, here --verbose, is kept.
  const Options help = parse_options({"--verbose", "--help", "--bogus", "x"});
  EXPECT_TRUE(help.help);
  EXPECT_TRUE(help.verbose);
  // "--vers" is the shortest form that tells --version from --verbose; "--ver" is refused as
  // ambiguous. The bad month behind it is neither refused nor stored.
  const Options version = parse_options({"--vers", "--month=13"});
  EXPECT_TRUE(version.version);
  EXPECT_FALSE(version.month);
}

// The messages quote the word as typed when no option matches it ('--bogus=1'), but the full
// option name once an abbreviation is resolved ("--ca=1" is reported as '--catch-up'). The last
// rows refuse combinations of options that are each well formed.
TEST(ParseOptions, RefusalsInGetoptsWording) {
  const struct {
    Arguments arguments;
    std::string message;
  } cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
      {{"--verbose", "--months=2024-02"}, "unrecognized option '--months=2024-02'"},
      {{"--ver"}, "option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
      {{"--month"}, "option '--month' requires an argument"},
      {{"--dir"}, "option '--dir' requires an argument"},
      {{"--verbose=yes"}, "option '--verbose' doesn't allow an argument"},
      {{"--ca=1"}, "option '--catch-up' doesn't allow an argument"},
      {{"--c"}, "option '--c' is ambiguous; possibilities: '--catch-up' '--config'"},
      {{"--config"}, "option '--config' requires an argument"},
      {{"--catch-up-all"}, "unrecognized option '--catch-up-all'"},
      {{"--he=1"}, "option '--help' doesn't allow an argument"},
      {{"-h"}, "invalid option -- 'h'"},
      {{"-vx"}, "invalid option -- 'v'"},
      {{"2024-03"}, "extra operand '2024-03'"},
      {{""}, "extra operand ''"},
      {{"--", "--verbose"}, "extra operand '--verbose'"},
      // Operands are not moved behind the options: the first one ends the reading.
      {{"x", "--bogus"}, "extra operand 'x'"},
      {{"--month", "2024-3"}, "invalid month '2024-3': expected YYYY-MM, the month from 01 to 12"},
      {{"--year=24", "--dir=d"}, "invalid year '24': expected YYYY, four digits"},
      {{"--year=2024"}, "option '--year' requires '--dir'"},
      {{"--records"}, "option '--records' requires '--dir'"},
      {{"--records", "--year=2024", "--dir=d"},
       "options '--year' and '--records' cannot be combined"},
      {{"--records", "--dir=d", "--report"},
       "option '--records' cannot be combined with '--month', '--catch-up' or '--report'"},
      {{"--year=2024", "--dir=d", "--month=2024-02"},
       "option '--year' cannot be combined with '--month', '--catch-up' or '--report'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    // Compares the whole message, so a change of wording or quoting fails here even if the same
    // command line is still refused.
    EXPECT_EQ(refusal(c.arguments), c.message);
  }
}

TEST(ParseOptions, EachReadingStartsAfreshWhateverTheOneBeforeLeft) {
  // A refusal in the middle of "-vx" leaves getopt inside that word, and a reading that took a
  // value leaves it past the start; neither may show in the next reading.
  EXPECT_EQ(refusal({"-vx"}), "invalid option -- 'v'");
  EXPECT_TRUE(parse_options({"--verbose"}).verbose);
  // The value "a" must go to --dir and --verbose must still be seen after it; a start position
  // left over from an earlier reading would skip words.
  EXPECT_EQ(parse_options({"--dir", "a", "--verbose"}).dir, "a");
  EXPECT_EQ(refusal({"--bogus"}), "unrecognized option '--bogus'");
  // No arguments at all are a valid reading, and the verbose flag set by earlier readings must not
  // survive into it.
  EXPECT_FALSE(parse_options({}).verbose);
}

TEST(ParseMonth, FourDigitsADashAndAMonthFrom01To12) {
  EXPECT_EQ(parse_month("2024-01").year, 2024);
  EXPECT_EQ(parse_month("2024-01").month, 1);
  // The leading zero is an ordinary decimal digit: "0999" is the year 999.
  EXPECT_EQ(parse_month("0999-12").year, 999);
  EXPECT_EQ(parse_month("0999-12").month, 12);
  // Several of these have the right length of seven and fail on one character only. The ones with
  // a sign matter most: a plain number conversion would take "+024" as 24 and "+1" as 1, so each
  // position has to be checked for a digit.
  for (const char* bad :
       {"2024-00", "2024-13", "2024-1", "24-01", "20245-01", "2024/01", "2024-0a", "+024-01",
        "2+24-01", "20+4-01", "202+-01", "2024-+1", "2024-01-01", "", "2024 01", " 2024-01"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parse_month(bad), UsageError);
  }
}

// The run's console, kept in memory; there is no terminal, so no clear and no key wait.
class MemoryConsole final : public test::CapturedConsole {
 public:
  // Records a failure without stopping the run, so the checks that follow in the test still
  // report.
  void wait_key() override { ADD_FAILURE() << "the run waited for a key"; }
};

// A run in process whose own clock and executable point elsewhere: on 10 June 2030 the clock
// alone would pick June 2030, and the executable's folder holds nothing.
class RunWithOptions : public ::testing::Test {
 protected:
  // Makes one run on the shared console_. The default clock lies far from the months of the
  // exports, so a test that passes no clock can only succeed if --month decides; tests of the
  // clock's choice pass their own.
  int run_with(Arguments arguments, LocalClock clock = {2030, 6, 10, 12}) {
    RunInputs inputs;
    inputs.arguments = std::move(arguments);
    inputs.clock = clock;
    inputs.executable_path = (program_folder_ / "tavrolin").string();
    return run(inputs, console_);
  }

  // Gives a path in the form the run prints it, with one slash between the --dir folder and the
  // name.
  std::string in_data(const std::string& name) const { return (data_ / name).string(); }

  // Kept apart from data_, so that a file written beside the executable instead of in the --dir
  // folder would show up here.
  test::TempDir program_folder_;
  test::TempDir data_;
  MemoryConsole console_;
};

TEST_F(RunWithOptions, MonthAndDirSummariseThatMonthWholeInTheFolder) {
  // February is read together with its neighbours, so the exports of January and March are written
  // too.
  test::write_sample_export(data_.path(), 2024, 1);
  test::write_sample_export(data_.path(), 2024, 2);
  test::write_sample_export(data_.path(), 2024, 3);

  EXPECT_EQ(run_with({"--month=2024-02", "--dir", data_.path().string(), "--verbose"}), 0);

  EXPECT_EQ(console_.out_text(), "wrote " + in_data("Tavrolin_2024-02.csv") + ": days 1-29, " +
                                     std::to_string(test::kSampleStations) + " stations\n");
  EXPECT_EQ(console_.err_text(), "");
  const std::string summary = test::read_file(data_ / "Tavrolin_2024-02.csv");
  // The line break before the date ties the match to the start of a row: the last day of the leap
  // February has a row of its own.
  EXPECT_NE(summary.find("\r\n29/02/2024;"), std::string::npos);
  EXPECT_TRUE(test::list_folder(program_folder_.path()).empty());
}

TEST_F(RunWithOptions, WithoutVerboseASuccessfulRunStaysSilent) {
  test::write_sample_export(data_.path(), 2024, 1);
  test::write_sample_export(data_.path(), 2024, 2);

  // On 5 February at 09:00 the clock picks February with days 1 to 4. There is no March export,
  // which must not be reported, and the slash at the end of --dir must do no harm.
  EXPECT_EQ(run_with({"--dir=" + data_.path().string() + "/"}, {2024, 2, 5, 9}), 0);

  EXPECT_EQ(console_.out_text(), "");
  EXPECT_EQ(console_.err_text(), "");
  // Silence alone would also fit a run that did nothing, so the summary itself is looked for.
  EXPECT_TRUE(std::filesystem::exists(data_ / "Tavrolin_2024-02.csv"));
}

TEST_F(RunWithOptions, VerboseSaysWhenNoDayIsOverYetAndWhereAnIncompleteRunStopped) {
  test::write_sample_export(data_.path(), 2024, 2);
  test::write_sample_export(data_.path(), 2024, 3);
  // On 1 March before 09:00 the clock picks March, and no day of it is over.
  EXPECT_EQ(run_with({"--verbose", "--dir", data_.path().string()}, {2024, 3, 1, 8}), 0);
  EXPECT_EQ(console_.out_text(),
            "wrote " + in_data("Tavrolin_2024-03.csv") + ": no day to summarise yet, 5 stations\n");

  // An export of April that ends on 10 April at 00:00 legal time closes the days up to the 8th:
  // day 9 needs the records up to 06 UTC of the 10th.
  test::write_sample_export(data_.path(), 2024, 4,
                            samplegen::legal_to_utc_first({2024, 4, 10, 0, 0, 0}));
  MemoryConsole fresh;
  RunInputs inputs{{"--verbose", "--month", "2024-04", "--dir", data_.path().string()},
                   {2030, 6, 10, 12},
                   "/nowhere/tavrolin"};
  // Status 3 marks a summary that stops short: --month asks for all 30 days of April and the
  // export closes only 8. The summary is still written and announced on stdout, while stderr names
  // the first day that is missing.
  EXPECT_EQ(run(inputs, fresh), 3);
  EXPECT_EQ(fresh.out_text(),
            "wrote " + in_data("Tavrolin_2024-04.csv") + ": days 1-8, 5 stations\n");
  EXPECT_NE(fresh.err_text().find("before day 09/04/2024 is complete"), std::string::npos)
      << fresh.err_text();
}

TEST_F(RunWithOptions, VerboseCountsOneDayAndOneStationInTheSingular) {
  // Writes an export with a single station, cut short at end_utc if one is given. The file name
  // has its zero built in, so month must be from 1 to 9.
  const auto write_one_station_export = [&](int month, std::optional<std::int64_t> end_utc) {
    samplegen::Options options;
    options.year = 2024;
    options.month = month;
    options.interval_seconds = 600;
    options.stations = samplegen::station_mix(1, 0, 0);
    options.end_utc = end_utc;
    std::ostringstream text;
    samplegen::write_export(text, options);
    test::write_file(data_ / ("Quarn_2024-0" + std::to_string(month) + ".txt"), text.str());
  };
  write_one_station_export(2, std::nullopt);
  write_one_station_export(3, std::nullopt);
  const Arguments arguments = {"--verbose", "--dir", data_.path().string()};
  // On 2 March at 10:00 only day 1 is over, which gives "day 1" instead of a range such as "days
  // 1-1".
  EXPECT_EQ(run_with(arguments, {2024, 3, 2, 10}), 0);
  EXPECT_EQ(console_.out_text(),
            "wrote " + in_data("Tavrolin_2024-03.csv") + ": day 1, 1 station\n");

  // The March export ends at noon on the 1st: day 1 is not complete. Without a summary in place
  // that holds it, the summary of no day is written.
  write_one_station_export(3, samplegen::legal_to_utc_first({2024, 3, 1, 12, 0, 0}));
  std::filesystem::remove(data_ / "Tavrolin_2024-03.csv");
  MemoryConsole fresh;
  // Same arguments and clock as before; only the shortened export differs, so the change from 0 to
  // 3 comes from the data.
  EXPECT_EQ(run({arguments, {2024, 3, 2, 10}, (program_folder_ / "tavrolin").string()}, fresh), 3);
  EXPECT_EQ(fresh.out_text(),
            "wrote " + in_data("Tavrolin_2024-03.csv") + ": no day complete, 1 station\n");
}

TEST_F(RunWithOptions, HelpVersionAndRefusalsOnTheConsole) {
  EXPECT_EQ(run_with({"--help", "--bogus"}), 0);
  EXPECT_EQ(console_.out_text(), help_text());
  EXPECT_EQ(console_.err_text(), "");

  MemoryConsole version;
  // The executable's folder need not exist, because --version ends the run before any folder is
  // needed.
  EXPECT_EQ(run({{"--version"}, {2030, 6, 10, 12}, "/nowhere/tavrolin"}, version), 0);
  EXPECT_EQ(version.out_text(), version_text());

  MemoryConsole refused;
  // A refused command line ends with 64, apart from the 1 of a folder that cannot be used. The
  // --dir here is valid, so the empty folder checked below shows that the refusal comes before any
  // writing.
  EXPECT_EQ(
      run({{"--month=2024-13", "--dir", data_.path().string()}, {}, "/nowhere/tavrolin"}, refused),
      64);
  EXPECT_EQ(refused.out_text(), "");
  EXPECT_EQ(refused.err_text(),
            "tavrolin: invalid month '2024-13': expected YYYY-MM, the month from 01 to 12\n"
            "Try 'tavrolin --help' for more information.\n");
  EXPECT_TRUE(test::list_folder(data_.path()).empty());
}

TEST_F(RunWithOptions, OutputThatCannotBeWrittenIsReported) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    MemoryConsole full;
    full.fill_output();
    // Here the text is all the run has to deliver, so losing it makes the status 1. Further down
    // the lost text is only the --verbose line, and the status stays 0.
    EXPECT_EQ(run({{option}, {2030, 6, 10, 12}, "/nowhere/tavrolin"}, full), 1);
    EXPECT_EQ(full.err_text(), "tavrolin: write error on standard output\n");
  }

  // The summary is in place all the same, and the status says so.
  test::write_sample_export(data_.path(), 2024, 1);
  test::write_sample_export(data_.path(), 2024, 2);
  // Must come before the run, whose only output on stdout is the line that --verbose adds.
  console_.fill_output();
  EXPECT_EQ(run_with({"--verbose", "--dir", data_.path().string()}, {2024, 2, 5, 9}), 0);
  EXPECT_EQ(console_.err_text(), "tavrolin: write error on standard output\n");
  EXPECT_TRUE(std::filesystem::exists(data_ / "Tavrolin_2024-02.csv"));
}

TEST_F(RunWithOptions, ADirThatIsNotAFolderEndsTheRunBeforeAnythingIsWritten) {
  // A regular file serves for two cases: named as the folder itself, and as a step on the way to
  // one, which the system also reports as "Not a directory".
  test::write_file(data_ / "plain", "not a folder\n");
  const struct {
    std::string dir;
    std::string error;
  } cases[] = {
      {in_data("missing"), "No such file or directory"},
      {in_data("plain"), "Not a directory"},
      {in_data("plain") + "/inside", "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    MemoryConsole console;
    EXPECT_EQ(run({{"--month=2024-02", "--dir", c.dir}, {}, "/nowhere/tavrolin"}, console), 1);
    EXPECT_EQ(console.out_text(), "");
    EXPECT_EQ(console.err_text(), "tavrolin: " + c.dir + ": " + c.error + "\n");
  }
  // Neither a summary nor the missing folder may have been created by the three runs.
  EXPECT_EQ(test::list_folder(data_.path()), std::vector<std::string>{"plain"});
}

}  // namespace
}  // namespace tavrolin
