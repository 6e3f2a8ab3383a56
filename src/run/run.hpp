#pragma once

// The whole run, from the command line, the clock and the executable's path to the exit status:
// the console it talks to and the statuses it ends with.

#include <ctime>
#include <iosfwd>
#include <string>
#include <vector>

#include "base/system_calls.hpp"
#include "base/thread_budget.hpp"
#include "run/reference_period.hpp"

namespace tavrolin {

// Exit statuses of a run.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // abnormal end: diagnostic on stderr, no summary written
inline constexpr int kExitOpenFailure = 2;  // previous- or reference-month export did not open
inline constexpr int kExitIncomplete =
    3;                                 // summary written, but the input ended before the last day
inline constexpr int kExitUsage = 64;  // bad command line

// What the run needs from the console; tests supply their own.
class Console {
 public:
  virtual ~Console() = default;
  virtual std::ostream& out() = 0;
  virtual std::ostream& err() = 0;
  virtual bool out_is_terminal() = 0;
  virtual bool in_is_terminal() = 0;
  // Standard error is a terminal: the history's runs then show their progress on it.
  virtual bool err_is_terminal() { return false; }
  // Waits for one key press on the terminal.
  virtual void wait_key() = 0;
};

// The process's own console: std::cout, std::cerr and the terminal on standard input.
class ProcessConsole final : public Console {
 public:
  explicit ProcessConsole(SystemCalls& calls = operating_system()) : calls_(calls) {}
  std::ostream& out() override;
  std::ostream& err() override;
  bool out_is_terminal() override;
  bool in_is_terminal() override;
  bool err_is_terminal() override;
  void wait_key() override;

 private:
  SystemCalls& calls_;
};

struct RunInputs {
  std::vector<std::string> arguments;  // without the program name
  LocalClock clock;
  std::string executable_path;      // full path of the running executable
  std::string dir_variable{};       // the value of TAVROLIN_DIR, empty when it is unset
  std::string working_directory{};  // full path, empty when it is unknown
  std::string store_variable{};     // the value of TAVROLIN_STORE, empty when it is unset
  timespec started{};  // when the run started (CLOCK_REALTIME): its record in the store
  // The threads the run may keep busy, as a test sets them and then reads what the run did with
  // them; none: a budget of the processors the process may run on.
  ThreadBudget* budget = nullptr;
};

// The whole run; returns the exit status. The exports are read and the summary is written
// through `calls`.
int run(const RunInputs& inputs, Console& console, SystemCalls& calls = operating_system());

}  // namespace tavrolin
