// The real executable killed at random moments while it summarises a large month: whatever the
// moment, the earlier summary is still there or the new one is complete, a killed run leaves at
// most one temporary file, and the next run removes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/installed.hpp"
#include "samplegen/samplegen.hpp"
#include "support/files.hpp"
#include "support/spawn.hpp"

namespace tavrolin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kSummary = "Tavrolin_2024-03.csv";
const std::string kEarlierSummary = "an earlier summary\r\n";

class Killed : public test::Installed {
 protected:
  void SetUp() override {
    Installed::SetUp();
    for (const int month : {2, 3, 4}) write_export(month);
  }

  // Two-minute records of 8 stations: some 10 MB a month.
  void write_export(int month) const {
    samplegen::Options options;
    options.year = 2024;
    options.month = month;
    options.interval_seconds = 120;
    options.stations = samplegen::station_mix(4, 2, 2);
    options.end_utc = samplegen::month_start_utc(2024, month) + (month == 4 ? 86400 : 31 * 86400);
    std::ofstream out(install_ / ("Quarn_2024-0" + std::to_string(month) + ".txt"),
                      std::ios::binary);
    samplegen::write_export(out, options);
    ASSERT_TRUE(out.flush());
  }

  pid_t start() const {
    test::SpawnSetup setup;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      setup.open(fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
    return setup.spawn({executable().string(), {"--month=2024-03"}, test::run_environment(), {}});
  }

  static int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }

  std::vector<std::string> temporary_files() const {
    std::vector<std::string> names;
    for (const std::string& name : test::list_folder(install_.path())) {
      if (name.starts_with("." + kSummary + ".")) names.push_back(name);
    }
    return names;
  }

  std::string summary() const { return test::read_file(install_ / kSummary); }

  // The next run writes the whole summary and removes what a killed run left.
  void expect_a_clean_run(const std::string& complete) const {
    const int status = wait_for(start());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(summary(), complete);
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  }
};

TEST_F(Killed, AtAnyMomentLeavesTheEarlierSummaryOrTheNewOneWhole) {
  // The shorter of two runs, the second with the exports in the page cache.
  auto run_time = Clock::duration::max();
  for (int i = 0; i < 2; ++i) {
    const Clock::time_point started = Clock::now();
    const int status = wait_for(start());
    run_time = std::min(run_time, Clock::now() - started);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string complete = summary();
  ASSERT_GT(complete.size(), 1000u);

  std::mt19937 random(20261222);
  long long latest = std::chrono::duration_cast<std::chrono::microseconds>(run_time).count();
  int killed = 0;
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    test::write_file(install_ / kSummary, kEarlierSummary);
    const pid_t pid = start();
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<long long>(0, latest)(random)));
    ::kill(pid, SIGKILL);
    if (WIFSIGNALED(wait_for(pid))) {
      ++killed;
    } else {
      // Runs got faster than measured: aim earlier, so that the moments stay inside the run.
      latest = latest * 3 / 4;
    }
    const std::string left = summary();
    EXPECT_TRUE(left == kEarlierSummary || left == complete) << left.size() << " bytes";
    EXPECT_LE(temporary_files().size(), 1u);
    if (!temporary_files().empty()) expect_a_clean_run(complete);
  }
  EXPECT_GE(killed, 25);
  expect_a_clean_run(complete);
}

}  // namespace
}  // namespace tavrolin
