#include "base/thread_budget.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/processors.hpp"

namespace tavrolin {
namespace {

// The budget is the processors the process may run on, not the machine's: a run that taskset
// holds to k processors counts k, whichever they are.
TEST(ThreadBudget, CountsTheProcessorsTheProcessMayRunOn) {
  const std::size_t all = test::with_each_processor_count(
      8, [](std::size_t count) { EXPECT_EQ(usable_processors(), count); });
  EXPECT_EQ(usable_processors(), all);
}

// A share holds what was free when it was taken; a thread's processor goes back as its work ends,
// those never started when the share goes.
TEST(ThreadBudget, GivesWhatIsFreeAndTakesItBackAsWorkEnds) {
  ThreadBudget budget(4);
  ThreadShare first = budget.take(2);
  EXPECT_EQ(first.count(), 2U);
  EXPECT_EQ(budget.take(5).count(), 1U);  // given back at once, as it goes
  ThreadShare second = budget.take(5);
  EXPECT_EQ(second.count(), 1U);
  EXPECT_EQ(budget.take(1).count(), 0U);
  std::mutex mutex;
  std::condition_variable changed;
  bool go = false;
  std::thread worker = first.start([&] {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return go; });
  });
  EXPECT_EQ(first.count(), 1U);
  EXPECT_EQ(budget.take(1).count(), 0U);
  {
    const std::scoped_lock lock(mutex);
    go = true;
  }
  changed.notify_all();
  worker.join();
  // The worker's processor is free again, and the one `first` never started goes with it.
  EXPECT_EQ(budget.take(3).count(), 1U);
  first = ThreadShare();
  EXPECT_EQ(budget.take(3).count(), 2U);
  EXPECT_EQ(budget.started(), 1U);
  EXPECT_EQ(budget.most_busy(), 2U);
}

// A caller that only waits lends its own processor, and has it back once the share goes; on one
// processor that is the one thread there is.
TEST(ThreadBudget, ACallerThatWaitsLendsItsOwnProcessor) {
  for (const unsigned processors : {1U, 3U}) {
    SCOPED_TRACE(processors);
    ThreadBudget budget(processors);
    {
      ThreadShare months = budget.take_in_place_of_caller(8);
      EXPECT_EQ(months.count(), processors);
      EXPECT_EQ(budget.take(1).count(), 0U);
      std::vector<std::thread> threads;
      for (unsigned t = 0; t < processors; ++t) threads.push_back(months.start([] {}));
      for (std::thread& thread : threads) thread.join();
    }
    EXPECT_EQ(budget.take(8).count(), processors - 1);
    EXPECT_LE(budget.most_busy(), processors);
    EXPECT_EQ(budget.take_in_place_of_caller(0).count(), 0U);
  }
}

}  // namespace
}  // namespace tavrolin
