#include "history/months.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/large_blocks.hpp"

namespace tavrolin {

namespace {

// Months computed ahead of the one handed on next, for each worker. With one, a worker that
// finished a month before the month ahead of it waited for that one, and the workers, which
// start together and take about as long for each month, often waited so for each other: over
// five years of months on four processors the run took a tenth longer than with two.
constexpr std::size_t kMonthsAheadPerWorker = 2;

// The months' shared state: which month a worker takes next, the results not handed on yet, and
// the first failure. A worker takes a month only while fewer than kMonthsAheadPerWorker results
// for each worker wait, so that a slow first month does not let the others pile up.
class MonthQueue {
 public:
  MonthQueue(std::span<const YearMonth> months, unsigned workers)
      : months_(months), ahead_(workers * kMonthsAheadPerWorker), results_(months.size()) {}

  // The index of the month to compute next, or nullopt when there is none left or a failure
  // stopped the run.
  std::optional<std::size_t> take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock,
                  [&] { return stopped_ || next_ >= months_.size() || next_ < handed_ + ahead_; });
    if (stopped_ || next_ >= months_.size()) return std::nullopt;
    return next_++;
  }

  void put(std::size_t index, ComputedMonth month) {
    {
      const std::lock_guard lock(mutex_);
      results_[index] = std::move(month);
    }
    changed_.notify_all();
  }

  void fail(std::exception_ptr failure) {
    {
      const std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::move(failure);
      stopped_ = true;
    }
    changed_.notify_all();
  }

  // The next month in the list's order, waited for; nullopt once all are handed on or the run
  // stopped.
  std::optional<ComputedMonth> next_in_order() {
    std::unique_lock lock(mutex_);
    if (handed_ >= months_.size()) return std::nullopt;
    changed_.wait(lock, [&] { return stopped_ || results_[handed_].has_value(); });
    if (stopped_) return std::nullopt;
    std::optional<ComputedMonth> month = std::exchange(results_[handed_], std::nullopt);
    ++handed_;
    lock.unlock();
    changed_.notify_all();
    return month;
  }

  YearMonth month(std::size_t index) const { return months_[index]; }

  void rethrow_failure() {
    const std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::span<const YearMonth> months_;
  std::size_t ahead_;  // the most months computed beyond the one handed on next
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<ComputedMonth>> results_;
  std::size_t next_ = 0;
  std::size_t handed_ = 0;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

// The most months compute_months holds at once on `workers` workers: those computed and those
// done and waiting (see MonthQueue::take), and the one being handed on; or the one computed on
// the caller's thread.
std::size_t months_held(std::size_t workers) {
  return workers <= 1 ? 1 : workers * kMonthsAheadPerWorker + 1;
}

// A station's state beside its daily values and its neighbours' hours while its month is
// computed: its day's accumulators, its checks' readings and its figures, about.
constexpr std::size_t kStationState = 4096;

// The most readings a station of any kind gives but its rain, which the neighbours test gathers
// the hours of (the rain's counter is no neighbour's).
std::size_t most_hourly_readings() {
  std::size_t most = 0;
  for (const StationKind kind :
       {StationKind::ISS, StationKind::BAR, StationKind::AGR, StationKind::INT}) {
    std::size_t readings = 0;
    for_each_reading(kind, [&](Reading reading, std::size_t) {
      if (reading != Reading::Rain) ++readings;
    });
    most = std::max(most, readings);
  }
  return most;
}

void work(MonthQueue& queue, const MonthSource& source) {
  try {
    while (const std::optional<std::size_t> index = queue.take()) {
      queue.put(*index, source(queue.month(*index)));
    }
  } catch (...) {
    queue.fail(std::current_exception());
  }
}

void compute_on_this_thread(std::span<const YearMonth> months, const MonthSource& source,
                            const MonthSink& sink) {
  for (const YearMonth month : months) {
    ComputedMonth computed = source(month);
    sink(computed);
    computed = {};
    give_back_freed_memory();
  }
}

}  // namespace

bool stands_for_its_calendar_month(const ComputedMonth& month) {
  return month.report && month.verdict.every_day() && month.report->whole_month();
}

std::size_t month_bytes(std::size_t stations, std::size_t station_line_bytes) {
  constexpr std::size_t kDays = 31;
  // The walk's hours: the month's, and those of the days either side that the windows of its
  // first and last days reach into.
  constexpr std::size_t kWalkHours = (kDays + 2) * 24;
  // A day's values of a station hold the quantities of its kind alone, an ISS station's the most.
  constexpr std::size_t kStationDay = sizeof(StationDay) + kMostQuantities * sizeof(DailyValue);
  const std::size_t station_hours = most_hourly_readings() * hour_means_bytes(kWalkHours);
  // The station line in the reader's room as it grows, then in the stations' names.
  return stations * (kDays * kStationDay + station_hours + kStationState) +
         ExportFile::most_room_for(station_line_bytes) + station_line_bytes;
}

std::size_t months_memory(std::size_t at_once, std::size_t bytes_per_month) {
  return at_once * kMonthWork + months_held(at_once) * bytes_per_month;
}

MonthThreads month_threads(unsigned processors, std::size_t months, std::size_t bytes_per_month) {
  MonthThreads threads;
  std::size_t fit = std::clamp<std::size_t>(months, 1, std::max(processors, 1U));
  while (fit > 1 && months_memory(fit, bytes_per_month) > kMonthsMemory) --fit;
  threads.months_at_once = static_cast<unsigned>(fit);
  const unsigned at_once = threads.months_at_once;
  if (processors > at_once) threads.most_testers = 1;
  if (processors > 2 * at_once) threads.most_read_ahead = (processors - 2 * at_once) / at_once;
  return threads;
}

void compute_months(std::span<const YearMonth> months, ThreadShare workers,
                    const MonthSource& source, const MonthSink& sink) {
  const auto count = static_cast<unsigned>(std::min<std::size_t>(workers.count(), months.size()));
  if (count <= 1) {
    // The caller's thread computes them: its processor is its own again.
    workers = ThreadShare();
    compute_on_this_thread(months, source, sink);
    return;
  }
  MonthQueue queue(months, count);
  std::vector<std::thread> threads;
  try {
    for (unsigned w = 0; w < count; ++w) {
      threads.push_back(workers.start([&queue, &source] { work(queue, source); }));
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked: the ones started do the work, or this thread alone.
    if (threads.empty()) {
      workers = ThreadShare();
      compute_on_this_thread(months, source, sink);
      return;
    }
  }
  try {
    while (std::optional<ComputedMonth> month = queue.next_in_order()) {
      sink(*month);
      month.reset();
      give_back_freed_memory();
    }
  } catch (...) {
    queue.fail(std::current_exception());
  }
  for (std::thread& thread : threads) thread.join();
  queue.rethrow_failure();
}

}  // namespace tavrolin
