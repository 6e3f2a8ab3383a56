#include "base/thread_budget.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <vector>

namespace tavrolin {
namespace {

// The budget is the processors the process may run on, not the machine's: a run that taskset
// holds to k processors counts k, whichever they are.
TEST(ThreadBudget, CountsTheProcessorsTheProcessMayRunOn) {
  cpu_set_t usable;
  ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
  std::vector<int> processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &usable)) processors.push_back(cpu);
  }
  EXPECT_EQ(usable_processors(), processors.size());
  // The last ones first, so that a count never comes from the lowest numbers alone.
  for (std::size_t count = 1; count <= std::min<std::size_t>(processors.size(), 8); ++count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (std::size_t k = 0; k < count; ++k) CPU_SET(processors[processors.size() - 1 - k], &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(usable_processors(), count);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof usable, &usable), 0);
}

}  // namespace
}  // namespace tavrolin
