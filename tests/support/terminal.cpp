/*
 * Starts a program on a new pseudo-terminal and plays the person at the keyboard from the master
 * side. Typed bytes are written to the master, and collect appends what the program shows to
 * shown_. The timed waits go through collect, so output is drained while the test waits and does
 * not pile up until the program blocks. reap notes the child's end once, and status_ has a meaning
 * only after that.
 */
#include "support/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "support/spawn.hpp"

namespace tavrolin::test {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

void check(int error, const char* what) {
  if (error != 0) fail(error, what);
}

int checked_fd(int fd, const char* what) {
  if (fd < 0) fail(errno, what);
  return fd;
}

// None of the test's descriptors may leak into the program: it would hold the terminal open
// behind the test's back.
void close_on_exec(int fd) {
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail(errno, "fcntl FD_CLOEXEC");
}

std::string terminal_name(int master) {
  char name[128];
  check(ptsname_r(master, name, sizeof name), "ptsname_r");
  return name;
}

}  // namespace

ProgramOnTerminal::ProgramOnTerminal(const ProgramRequest& request) {
  // The destructor does not run when a constructor throws: close what is open by then.
  try {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process
    // itself.
    master_ = checked_fd(posix_openpt(O_RDWR | O_NOCTTY), "posix_openpt");
    close_on_exec(master_);
    if (grantpt(master_) != 0) fail(errno, "grantpt");
    if (unlockpt(master_) != 0) fail(errno, "unlockpt");
    // collect reads until nothing is left; on a blocking descriptor that last read would hang.
    if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) {
      fail(errno, "fcntl O_NONBLOCK");
    }
    const std::string name = terminal_name(master_);
    // With this side held open, reads of the master do not fail with EIO once the program has
    // closed its own descriptors.
    terminal_ = checked_fd(open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC), name.c_str());
    settings_at_start_ = settings();

    SpawnSetup setup;
    setup.new_session();
    // Unlike the opens above, this one has no O_NOCTTY: done by the child in its new session, it
    // makes the terminal the controlling one.
    setup.open(STDIN_FILENO, name, O_RDWR);
    setup.open(STDOUT_FILENO, name, O_RDWR);
    setup.dup2(STDOUT_FILENO, STDERR_FILENO);
    if (!request.working_directory.empty()) setup.chdir(request.working_directory.string());
    pid_ = setup.spawn(request);
  } catch (...) {
    for (const int fd : {master_, terminal_}) {
      if (fd >= 0) close(fd);
    }
    throw;
  }
}

ProgramOnTerminal::~ProgramOnTerminal() {
  // Once the child is reaped its id may be given to another process, so no signal is sent then.
  if (!reaped_) {
    // A session leader's process group has its own id; it holds whatever the program started.
    kill(-pid_, SIGKILL);
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
  }
  for (const int fd : {master_, terminal_}) {
    if (fd >= 0) close(fd);
  }
}

void ProgramOnTerminal::type(std::string_view keys) {
  while (!keys.empty()) {
    // A write may take only part of the keys, and the loop sends the rest. As the master is
    // non-blocking, a terminal that accepts no more input leads to an exception, not a wait.
    const ssize_t written = write(master_, keys.data(), keys.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) fail(errno, "write to the terminal");
    keys.remove_prefix(static_cast<std::size_t>(written));
  }
}

const std::string& ProgramOnTerminal::shown_within(milliseconds wait) {
  collect(wait);
  return shown_;
}

const std::string& ProgramOnTerminal::shown_at_least(std::size_t size, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (shown_.size() < size && Clock::now() < deadline) collect(milliseconds(5));
  return shown_;
}

termios ProgramOnTerminal::settings() const {
  termios settings{};
  if (tcgetattr(terminal_, &settings) != 0) fail(errno, "tcgetattr");
  return settings;
}

bool ProgramOnTerminal::running() {
  return !reap();
}

std::optional<int> ProgramOnTerminal::exit_status_within(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The child is tested before the clock, so even a timeout of 0 notices a program that has
  // already ended.
  while (!reap()) {
    if (Clock::now() >= deadline) return std::nullopt;
    collect(milliseconds(5));
  }
  // Picks up what was written between the last collect and the end; a wait of 0 still polls and
  // reads once.
  collect(milliseconds(0));
  if (!WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

// Reads whatever the terminal shows until `wait` has passed; it returns as soon as the
// time is up, data or not.
void ProgramOnTerminal::collect(milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    pollfd ready{master_, POLLIN, 0};
    // poll takes a negative timeout as endless, so a deadline already passed is raised to 0.
    const int count =
        poll(&ready, 1, static_cast<int>(std::max<milliseconds::rep>(0, left.count())));
    if (count < 0 && errno != EINTR) fail(errno, "poll");
    if (count > 0 && (ready.revents & POLLIN) != 0) {
      char buffer[4096];
      ssize_t got = 0;
      while ((got = read(master_, buffer, sizeof buffer)) > 0) {
        shown_.append(buffer, static_cast<std::size_t>(got));
      }
      // EAGAIN is the normal end of the drain: all that had arrived is read.
      if (got < 0 && errno != EAGAIN && errno != EINTR) fail(errno, "read from the terminal");
    }
    if (Clock::now() >= deadline) return;
  }
}

bool ProgramOnTerminal::reap() {
  // A second waitpid for a reaped child would fail with ECHILD, so the result is remembered.
  if (reaped_) return true;
  const pid_t done = waitpid(pid_, &status_, WNOHANG);
  if (done < 0 && errno != EINTR) fail(errno, "waitpid");
  reaped_ = done == pid_;
  return reaped_;
}

}  // namespace tavrolin::test
