#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tavrolin::test {

struct ProgramRequest {
  std::string program;                       // a path, or a name looked up in PATH
  std::vector<std::string> arguments;        // without the program name
  std::vector<std::string> environment;      // "NAME=value" entries, the whole environment
  std::filesystem::path working_directory;   // empty: the caller's
  std::chrono::milliseconds timeout{60000};  // the program is killed after this
};

struct ProgramResult {
  int exit_status = -1;  // -1 when the program did not exit by itself
  int signal = 0;        // the signal that ended it, 0 if none
  bool timed_out = false;
  std::string out;  // everything written on stdout
  std::string err;  // everything written on stderr
};

// Runs the program to its end with stdin on /dev/null. Throws std::system_error when it cannot
// be started.
ProgramResult run_program(const ProgramRequest& request);

// This process's environment with the given variables set (replaced or added).
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& variables);

}  // namespace tavrolin::test
