#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "run/run.hpp"

namespace tavrolin {

std::ostream& ProcessConsole::out() {
  return std::cout;
}
std::ostream& ProcessConsole::err() {
  return std::cerr;
}
bool ProcessConsole::out_is_terminal() {
  return calls_.isatty(STDOUT_FILENO) == 1;
}
bool ProcessConsole::err_is_terminal() {
  return calls_.isatty(STDERR_FILENO) == 1;
}
bool ProcessConsole::in_is_terminal() {
  return calls_.isatty(STDIN_FILENO) == 1;
}

// Non-canonical mode without echo: one byte ends the wait, so a modifier or lock key alone (which
// sends none) does not. The terminal's settings are put back whatever happens.
void ProcessConsole::wait_key() {
  termios saved{};
  if (retry_interrupted([&] { return calls_.tcgetattr(STDIN_FILENO, &saved); }) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (retry_interrupted([&] { return calls_.tcsetattr(STDIN_FILENO, TCSANOW, &raw); }) == 0) {
    char key = 0;
    retry_interrupted([&] { return calls_.read(STDIN_FILENO, &key, 1); });
  }
  retry_interrupted([&] { return calls_.tcsetattr(STDIN_FILENO, TCSANOW, &saved); });
}

}  // namespace tavrolin
