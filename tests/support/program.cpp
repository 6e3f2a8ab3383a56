/*
 * Runs a program to its end and returns its status and output. The output goes to files in a
 * temporary folder rather than through pipes, so the program cannot block on a full pipe while
 * this side only polls for its end. The files are read once the status is known, and before the
 * folder is removed on return.
 */
#include "support/program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "support/files.hpp"
#include "support/spawn.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace tavrolin::test {

namespace {

// Waits for the child, killing it once the timeout has passed.
int wait_for(pid_t pid, std::chrono::milliseconds timeout, bool& timed_out) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR)
      throw std::system_error(errno, std::generic_category(), "waitpid");
    // After the kill the loop goes on until waitpid hands over the status, so the child is reaped
    // here too. Testing timed_out first keeps the signal from being sent again on later rounds.
    if (!timed_out && std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

ProgramResult run_program(const ProgramRequest& request) {
  const TempDir captures;
  const std::string out_path = (captures / "stdout").string();
  const std::string err_path = (captures / "stderr").string();

  SpawnSetup setup;
  setup.open(STDIN_FILENO, "/dev/null", O_RDONLY);
  setup.open(STDOUT_FILENO, out_path, O_WRONLY | O_CREAT | O_TRUNC);
  setup.open(STDERR_FILENO, err_path, O_WRONLY | O_CREAT | O_TRUNC);
  if (!request.working_directory.empty()) setup.chdir(request.working_directory.string());
  const pid_t pid = setup.spawn(request);

  ProgramResult result;
  const int status = wait_for(pid, request.timeout, result.timed_out);
  // An exit and a death by signal exclude each other, so one field keeps its default: exit code 3
  // gives 3 and signal 0, a kill at the timeout gives -1 and signal 9.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& variables) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Without a '=' the whole entry counts as the name.
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& variable : variables) replaced = replaced || variable.first == name;
    if (!replaced) environment.push_back(text);
  }
  for (const auto& [name, value] : variables) environment.push_back(name + '=' + value);
  return environment;
}

}  // namespace tavrolin::test
