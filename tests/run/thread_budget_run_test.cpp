// Whole runs in process on budgets of one, two and four processors, whatever this machine has:
// no run keeps more threads busy than its budget's processors, the threads the process holds
// (counted at each system call the run makes, from any thread) are those the budget gave, and the
// outputs are the same however many threads made them.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/thread_budget.hpp"
#include "e2e/run_in_process.hpp"
#include "support/faulty_calls.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

// The threads of this process now.
unsigned threads_now() {
  DIR* const tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  unsigned count = 0;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count;
}

// The calls of the operating system, which note the most threads the process held at any of
// the calls that read or write.
class ThreadCountingCalls final : public test::FaultyCalls {
 public:
  unsigned most_threads() const { return most_; }

  int open(const char* path, int flags, mode_t mode) override {
    note();
    return FaultyCalls::open(path, flags, mode);
  }
  ssize_t read(int fd, void* bytes, std::size_t count) override {
    note();
    return FaultyCalls::read(fd, bytes, count);
  }
  ssize_t pread(int fd, void* bytes, std::size_t count, off_t offset) override {
    note();
    return FaultyCalls::pread(fd, bytes, count, offset);
  }
  ssize_t write(int fd, const void* bytes, std::size_t count) override {
    note();
    return FaultyCalls::write(fd, bytes, count);
  }
  int fsync(int fd) override {
    note();
    return FaultyCalls::fsync(fd);
  }

 private:
  void note() {
    const unsigned now = threads_now();
    unsigned seen = most_;
    while (now > seen && !most_.compare_exchange_weak(seen, now)) {
    }
  }
  std::atomic<unsigned> most_{0};
};

struct Mode {
  const char* name;
  std::vector<std::string> arguments;
  // The runs over many months hand the months on from a thread that only waits for them.
  bool months_on_workers;
};

class ThreadBudgetRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One record a minute: each export is larger than the size the readers ahead start at.
    for (int month = 1; month <= 4; ++month) folder().write_export(2024, month, 60);
  }
  static const test::RunFolder& folder() {
    static const test::RunFolder shared;
    return shared;
  }
  // The files the run wrote, by name, and removed for the next run.
  static std::map<std::string, std::string> outputs() {
    std::map<std::string, std::string> files;
    for (const std::string& name : folder().entries()) {
      // The store holds the run's time, and is made anew for the next run.
      if (name.starts_with("Tavrolin.sqlite")) std::filesystem::remove(folder().path_of(name));
      if (!name.starts_with("Tavrolin_")) continue;
      // The workbook holds the time it was made.
      if (!name.ends_with(".xlsx")) files[name] = test::read_file(folder().path_of(name));
      std::filesystem::remove(folder().path_of(name));
    }
    return files;
  }
};

TEST_F(ThreadBudgetRun, NoRunHasMoreBusyThreadsThanProcessors) {
  const LocalClock clock{2024, 4, 2, 10};
  const std::vector<Mode> modes = {
      {"month", {}, false},
      {"--report", {"--report"}, false},
      {"--year", {"--dir=" + folder().folder(), "--year", "2024"}, true},
      {"--records", {"--dir=" + folder().folder(), "--records"}, true},
      // The store's writer and the hashing beside each walk.
      {"--records --store", {"--dir=" + folder().folder(), "--records", "--store"}, true},
  };
  for (const Mode& mode : modes) {
    std::map<std::string, std::string> written_alone;
    for (const unsigned processors : {1U, 2U, 4U}) {
      SCOPED_TRACE(std::string(mode.name) + " on " + std::to_string(processors) + " processors");
      ThreadBudget budget(processors);
      ThreadCountingCalls calls;
      const unsigned before = threads_now();
      const test::InProcessResult result = folder().run_with(mode.arguments, clock, calls, &budget);
      ASSERT_EQ(result.status, kExitSuccess) << result.err;
      EXPECT_LE(budget.most_busy(), processors);
      // The run's own thread, and the one that hands the months on while it waits for them.
      EXPECT_LE(calls.most_threads(), before + processors - 1 + (mode.months_on_workers ? 1 : 0));
      if (processors == 1) {
        EXPECT_EQ(budget.started(), 0U);
        EXPECT_EQ(calls.most_threads(), before);
      } else if (processors == 4) {
        // Threads that pay were started: the readers ahead, the checks' testers or the months.
        EXPECT_GT(budget.started(), 0U);
        EXPECT_GT(calls.most_threads(), before);
      }
      const std::map<std::string, std::string> written = outputs();
      EXPECT_FALSE(written.empty());
      if (processors == 1) {
        written_alone = written;
      } else {
        EXPECT_TRUE(written == written_alone) << "the files differ from those of one processor";
      }
    }
  }
}

}  // namespace
}  // namespace tavrolin
