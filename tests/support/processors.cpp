/*
 * Runs a callback under a growing affinity mask, then puts back the mask read at the start;
 * threads the callback starts inherit the mask in force.
 */
#include "support/processors.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tavrolin::test {

std::size_t with_each_processor_count(std::size_t most,
                                      const std::function<void(std::size_t count)>& body) {
  cpu_set_t usable;
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) {
    throw std::runtime_error("sched_getaffinity failed");
  }
  std::vector<int> processors;
  // Highest number first: with 0 to 3 usable, the sets are {3}, then {3, 2}.
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
    if (CPU_ISSET(cpu, &usable)) processors.push_back(cpu);
  }
  for (std::size_t count = 1; count <= std::min(processors.size(), most); ++count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (std::size_t k = 0; k < count; ++k) CPU_SET(processors[k], &set);
    EXPECT_EQ(sched_setaffinity(0, sizeof set, &set), 0) << count << " processors";
    body(count);
  }
  if (sched_setaffinity(0, sizeof usable, &usable) != 0) {
    throw std::runtime_error("sched_setaffinity failed to give the processors back");
  }
  // Counts the whole usable mask, even when `most` ended the loop sooner.
  return processors.size();
}

}  // namespace tavrolin::test
