#pragma once

// The real executable copied into a folder of its own and started from another, empty working
// directory, under a faked local clock when the test needs one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/program.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin::test {

// A sanitizer build must still start when libfaketime is preloaded ahead of its runtime. A
// TAVROLIN_DIR of the shell that runs the tests must not move the runs to its folder.
inline std::vector<std::pair<std::string, std::string>> common_variables() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asan_options = asan != nullptr && *asan != '\0' ? std::string(asan) + ':' : "";
  asan_options += "verify_asan_link_order=0";
  return {{"TZ", "UTC"}, {"ASAN_OPTIONS", asan_options}, {"TAVROLIN_DIR", ""}};
}

inline std::vector<std::string> run_environment() {
  return environment_with(common_variables());
}

// The clock is faked by preloading the library into the program itself, not through the faketime
// wrapper, whose semaphores left behind by a killed run make a later run fail at random.
// `local_time` is "YYYY-MM-DD hh:mm:ss"; TZ is UTC, so it is also the program's local time.
inline std::vector<std::string> run_environment_at(const std::string& local_time) {
  auto variables = common_variables();
  variables.emplace_back("LD_PRELOAD", TAVROLIN_LIBFAKETIME);
  variables.emplace_back("FAKETIME", '@' + local_time);
  return environment_with(variables);
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(TAVROLIN_EXE, executable());
    std::filesystem::permissions(executable(), std::filesystem::perms::owner_all);
  }

  std::filesystem::path executable() const { return install_ / "tavrolin"; }
  // The full name the program gives a file beside it: its folder as the system resolves it.
  std::string in_install(const std::string& name) const {
    return (std::filesystem::canonical(install_.path()) / name).string();
  }

  ProgramResult run_with(std::vector<std::string> arguments) const {
    return run_program(
        {executable().string(), std::move(arguments), run_environment(), work_.path()});
  }

  ProgramRequest request_at(const std::string& local_time) const {
    return {executable().string(), {}, run_environment_at(local_time), work_.path()};
  }
  ProgramResult run_at(const std::string& local_time) const {
    return run_program(request_at(local_time));
  }

  TempDir install_;
  TempDir work_;
};

// Installed, for the tests that fake the clock.
class InstalledUnderFakeClock : public Installed {
 protected:
  void SetUp() override {
    if (std::string_view(TAVROLIN_LIBFAKETIME).empty() || access(TAVROLIN_LIBFAKETIME, R_OK) != 0)
      GTEST_SKIP() << "libfaketime.so.1 is not installed (Debian package libfaketime)";
    Installed::SetUp();
  }
};

}  // namespace tavrolin::test
