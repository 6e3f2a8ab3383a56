#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/program.hpp"

namespace tavrolin::test {

// A program started in a session of its own, with a fresh pseudo-terminal as its controlling
// terminal and as its stdin, stdout and stderr. The test holds the master side, and the
// terminal side open as well: its settings can be read after the program is gone, and nothing
// written before the end is lost. Every wait is bounded; a program still alive at destruction is
// killed with its whole process group.
class ProgramOnTerminal {
 public:
  // Throws std::system_error when the terminal cannot be made or the program cannot be started.
  explicit ProgramOnTerminal(const ProgramRequest& request);
  ~ProgramOnTerminal();
  ProgramOnTerminal(const ProgramOnTerminal&) = delete;
  ProgramOnTerminal& operator=(const ProgramOnTerminal&) = delete;

  // Bytes arrive at the program as if typed on the keyboard.
  void type(std::string_view keys);

  // Everything the terminal has shown so far, collecting what arrives within `wait`.
  const std::string& shown_within(std::chrono::milliseconds wait);
  // Collects output until the terminal has shown at least `size` bytes or `timeout` has passed.
  const std::string& shown_at_least(std::size_t size, std::chrono::milliseconds timeout);

  // The terminal's settings before the program started: read afterwards, they may already be the
  // program's own.
  const termios& settings_at_start() const { return settings_at_start_; }
  // The terminal's current settings, as the program set them or left them.
  termios settings() const;
  // Polls the settings until `accept` holds for them or `timeout` has passed; true if it held.
  template <typename Accept>
  bool settings_become(Accept accept, std::chrono::milliseconds timeout);

  bool running();
  // The exit status once the program has ended by itself within `timeout` (collecting its
  // output meanwhile), nothing if it is still running or was ended by a signal.
  std::optional<int> exit_status_within(std::chrono::milliseconds timeout);

 private:
  void collect(std::chrono::milliseconds wait);
  bool reap();

  int master_ = -1;
  int terminal_ = -1;
  termios settings_at_start_{};
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string shown_;
};

template <typename Accept>
bool ProgramOnTerminal::settings_become(Accept accept, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (accept(settings())) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    collect(std::chrono::milliseconds(5));
  }
}

}  // namespace tavrolin::test
