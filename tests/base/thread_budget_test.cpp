#include "base/thread_budget.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavrolin
