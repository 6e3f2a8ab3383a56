#pragma once

// The real executable copied into a folder of its own and started from another, empty working
// directory, under a faked local clock when the test needs one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/program.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin::test {

inline std::optional<std::string> find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + '/' + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// A sanitizer build must still start when libfaketime is preloaded ahead of its runtime.
inline std::vector<std::string> run_environment() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asan_options = asan != nullptr && *asan != '\0' ? std::string(asan) + ':' : "";
  asan_options += "verify_asan_link_order=0";
  return environment_with({{"TZ", "UTC"}, {"ASAN_OPTIONS", asan_options}});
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

  // `local_time` as faketime takes it, "YYYY-MM-DD hh:mm:ss"; TZ is UTC, so it is also the
  // program's local time.
  ProgramResult run_at(const std::string& local_time) const {
    return run_program(
        {*faketime_, {local_time, executable().string()}, run_environment(), work_.path()});
  }

  void require_faketime() {
    faketime_ = find_in_path("faketime");
    if (!faketime_) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  }

  TempDir install_;
  TempDir work_;
  std::optional<std::string> faketime_;
};

// Installed, for the tests that need faketime.
class InstalledUnderFakeClock : public Installed {
 protected:
  void SetUp() override {
    require_faketime();
    if (IsSkipped()) return;
    Installed::SetUp();
  }
};

}  // namespace tavrolin::test
