// The real executable on a pseudo-terminal: the open-failure report of a bare run clears the
// screen and waits for one key without echo, and the terminal's settings come back as they were;
// a run with options leaves the screen alone. When the screen is cleared and when the run waits is
// tested in process; this is the console of the process.
#include "support/terminal.hpp"

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/installed.hpp"
#include "support/files.hpp"
#include "support/sample_exports.hpp"

namespace tavrolin {
namespace {

using namespace std::chrono_literals;
using test::ProgramOnTerminal;

constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";
// Long enough for a sanitizer build under a loaded machine; a run that hangs fails at it.
constexpr auto kPatience = 20s;

// The terminal's output processing shows each line end as carriage return and line feed.
std::string on_terminal(std::string_view text) {
  std::string shown;
  for (const char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

// The line on stderr, which is the terminal too, then the report, its prompt last.
std::string previous_missing_report(const std::string& path) {
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  return on_terminal("tavrolin: " + path +
                     ": No such file or directory: the summary of 2024-03 needs the export of "
                     "2024-02 for its station line and the evening of 29/02/2024; copy it from "
                     "the logger into " +
                     folder + "\n\nFichier " + path +
                     " introuvable.\n\nFin du traitement. Tapez une touche.\n");
}

bool waits_for_one_key(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == 0 && settings.c_cc[VMIN] == 1;
}

class Terminal : public test::InstalledUnderFakeClock {
 protected:
  ProgramOnTerminal& start_at(const std::string& local_time,
                              std::vector<std::string> arguments = {}) {
    test::ProgramRequest request = request_at(local_time);
    request.arguments = std::move(arguments);
    return program_.emplace(request);
  }

  // On 15 March 2024 at 10:00 the run needs February and March; February is missing.
  void make_previous_export_missing() {
    test::write_file(install_ / "Quarn_2024-03.txt", "Date;Heure\r\n");
  }
  std::string previous_path() const { return in_install("Quarn_2024-02.txt"); }

  // Declared after the folders, so a program still running is killed before they go.
  std::optional<ProgramOnTerminal> program_;
};

TEST_F(Terminal, AnOpenFailureClearsTheScreenAndWaitsForOneKeyWithoutEcho) {
  make_previous_export_missing();
  ProgramOnTerminal& program = start_at("2024-03-15 10:00:00");
  const termios& before = program.settings_at_start();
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

TEST_F(Terminal, OnlyTheBareRunClearsTheScreen) {
  for (const int month : {1, 2, 3}) test::write_sample_export(install_.path(), 2024, month);
  const std::string wrote = "wrote " + in_install("Tavrolin_2024-03.csv") + ": days 1-14, " +
                            std::to_string(test::kSampleStations) + " stations\n";
  const struct {
    std::vector<std::string> arguments;
    std::string shown;
  } cases[] = {
      {{}, std::string(kClearScreen)},
      {{"--verbose"}, on_terminal(wrote)},
      {{"--month=2024-02"}, ""},
      {{"--report"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no option" : c.arguments.front());
    ProgramOnTerminal& program = start_at("2024-03-15 10:00:00", c.arguments);
    EXPECT_EQ(program.exit_status_within(kPatience), 0);
    EXPECT_EQ(program.shown_within(100ms), c.shown);
  }
}

}  // namespace
}  // namespace tavrolin
