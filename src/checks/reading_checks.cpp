#include "checks/reading_checks.hpp"

#include <algorithm>
#include <utility>

#include "base/thread_budget.hpp"

namespace tavrolin {

namespace {

constexpr unsigned kMostTesters = 2;

}  // namespace

CheckThreads check_threads_that_pay(ThreadBudget& budget, unsigned most) {
  // The walk keeps a processor, and the testers are taken before the walk's readers ahead, which
  // pay less (see the README); two testers keep up with the walk, where one alone held it back by
  // half on a month of one-minute records of 20 stations.
  const unsigned processors = budget.processors();
  return CheckThreads(budget.take(std::min(processors - 1, std::min(kMostTesters, most))));
}

ReadingChecks::ReadingChecks(const StationTable& stations, std::vector<QcLimits> limits,
                             QcSwitches tests, CheckThreads threads)
    : series_(stations, std::move(limits), tests),
      places_(tests),
      batches_(std::move(threads.share)) {}

// Before the first record, once the operator's word is in.
void ReadingChecks::settle() {
  series_.settle();
  batches_.start(series_);
}

std::uint64_t ReadingChecks::check(const Record& record, const RecordStamp& stamp,
                                   std::string_view path, std::uint64_t line,
                                   const std::shared_ptr<const PassedLines>& passed) {
  const std::uint64_t number = places_.size();
  if (!batches_.started()) settle();
  batches_.take(record, places_.add(stamp, path, line, passed));
  return number;
}

void ReadingChecks::check_day(std::size_t station, double min_value, std::uint64_t min_record,
                              double max_value, std::uint64_t max_record) {
  batches_.take_day({.station = station,
                     .min_value = min_value,
                     .min_record = min_record,
                     .max_value = max_value,
                     .max_record = max_record});
}

void ReadingChecks::heed(OperatorWord word) {
  series_.heed(std::move(word));
}

}  // namespace tavrolin
