// The real executable on a pseudo-terminal: the screen is cleared only on a terminal, the
// open-failure report waits for one key only when stdin is a terminal, without echo, and the
// terminal's settings come back as they were.
#include "support/terminal.hpp"

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "e2e/installed.hpp"
#include "samplegen/samplegen.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

using namespace std::chrono_literals;
using test::ProgramOnTerminal;
using test::StandardInput;

constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";
// Long enough for a sanitizer build under a loaded machine; a run that hangs fails at it.
constexpr auto kPatience = 20s;

// The terminal's output processing shows each line end as carriage return and line feed.
std::string on_terminal(std::string_view text) {
  std::string shown;
  for (const char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

std::string previous_missing_report(const std::string& path) {
  return on_terminal("\nFichier " + path +
                     " introuvable.\n\nFin du traitement. Tapez une touche.\n");
}

bool waits_for_one_key(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == 0 && settings.c_cc[VMIN] == 1;
}

class Terminal : public test::InstalledUnderFakeClock {
 protected:
  ProgramOnTerminal& start_at(const std::string& local_time, StandardInput input) {
    return program_.emplace(request_at(local_time), input);
  }

  // On 15 March 2024 at 10:00 the run needs February and March; February is missing.
  void make_previous_export_missing() {
    test::write_file(install_ / "Quarn_2024-03.txt", "Date;Heure\r\n");
  }
  std::string previous_path() const { return in_install("Quarn_2024-02.txt"); }

  // Declared after the folders, so a program still running is killed before they go.
  std::optional<ProgramOnTerminal> program_;
};

// Records every hour from the 1st at 00:00 of the month, up to before `end_utc` if given.
void write_samplegen_export(const test::TempDir& folder, const std::string& name, int year,
                            int month, std::optional<std::int64_t> end_utc = std::nullopt) {
  samplegen::Options options;
  options.year = year;
  options.month = month;
  options.interval_seconds = 3600;
  options.stations = samplegen::station_mix(1, 1, 0);
  options.end_utc = end_utc;
  std::ofstream out(folder / name, std::ios::binary);
  samplegen::write_export(out, options);
  ASSERT_TRUE(out.flush()) << name;
}

TEST_F(Terminal, AnOpenFailureClearsTheScreenAndWaitsForOneKeyWithoutEcho) {
  make_previous_export_missing();
  ProgramOnTerminal& program = start_at("2024-03-15 10:00:00", StandardInput::Terminal);
  const termios before = program.settings();
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  ASSERT_NE(before.c_lflag & ECHO, 0u);
  const std::string expected = std::string(kClearScreen) + previous_missing_report(previous_path());

  EXPECT_EQ(program.shown_at_least(expected.size(), kPatience), expected);
  ASSERT_TRUE(program.settings_become(waits_for_one_key, kPatience))
      << "the terminal never left line mode with echo";
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(program.running()) << "ended without waiting for a key";

  program.type("x");

  EXPECT_EQ(program.exit_status_within(kPatience), 2);
  EXPECT_EQ(program.shown_within(200ms), expected) << "the key was echoed, or more was written";
  const termios after = program.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

TEST_F(Terminal, WithoutATerminalOnStdinTheReportDoesNotWait) {
  make_previous_export_missing();
  // A pipe that stays open and silent: any read from it would hang the run.
  ProgramOnTerminal& program = start_at("2024-03-15 10:00:00", StandardInput::SilentPipe);
  const termios before = program.settings();

  EXPECT_EQ(program.exit_status_within(kPatience), 2);
  EXPECT_EQ(program.shown_within(0ms),
            std::string(kClearScreen) + previous_missing_report(previous_path()));
  EXPECT_EQ(program.settings().c_lflag, before.c_lflag);
}

TEST_F(Terminal, ASuccessfulRunOnlyClearsTheScreenAndNeedsNoKey) {
  // On 2 February 2024 at 10:00 the 1st is closed: all of January and February up to 09:00.
  write_samplegen_export(install_, "Quarn_2024-01.txt", 2024, 1);
  write_samplegen_export(install_, "Quarn_2024-02.txt", 2024, 2,
                         samplegen::legal_to_utc_first({2024, 2, 2, 10, 0, 0}));
  ProgramOnTerminal& program = start_at("2024-02-02 10:00:00", StandardInput::Terminal);
  const termios before = program.settings();

  EXPECT_EQ(program.exit_status_within(kPatience), 0);
  EXPECT_EQ(program.shown_within(0ms), kClearScreen);
  EXPECT_EQ(program.settings().c_lflag, before.c_lflag);
  EXPECT_NE(test::read_file(install_ / "Tavrolin_2024-02.csv").find("01/02/2024;"),
            std::string::npos);
}

}  // namespace
}  // namespace tavrolin
