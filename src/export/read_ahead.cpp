#include "export/read_ahead.hpp"

#include <sched.h>

#include <algorithm>

namespace tavrolin {

namespace {

// Below this an export is read on the walk's own thread: a month of records every five minutes
// for a few stations holds about this much, and reads in milliseconds.
constexpr std::size_t kSmallExport = std::size_t{4} * 1024 * 1024;
// Three workers keep up with the walk; more only add threads to wake on a busy machine (measured
// 5 to 10 per cent slower with six).
constexpr unsigned kMostWorkers = 3;

}  // namespace

unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

unsigned read_ahead_workers(std::size_t bytes) {
  const unsigned processors = usable_processors();
  if (processors < 2 || bytes < kSmallExport) return 0;
  // On two processors the walk and the threads that read for it took turns and lost (see the
  // README).
  if (processors < 3) return 0;
  return std::min(processors - 1, kMostWorkers);
}

}  // namespace tavrolin
