// Many months on worker threads: handed on in the list's order whatever order they finish in,
// never more computed ahead than there are workers, a failure thrown once every worker stopped;
// the processors shared out between the months and the threads beside their walks.
#include "history/months.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tavrolin {
namespace {

std::vector<YearMonth> months_of(int count) {
  std::vector<YearMonth> months;
  for (int i = 0; i < count; ++i) months.push_back({2020 + i / 12, i % 12 + 1});
  return months;
}

TEST(ComputeMonths, HandsTheMonthsOnInOrderWithAtMostTheWorkersAhead) {
  const std::vector<YearMonth> months = months_of(30);
  for (const unsigned workers : {1U, 2U, 4U, 40U}) {
    SCOPED_TRACE(workers);
    std::atomic<int> started{0};
    std::atomic<int> handed{0};
    std::atomic<int> most_ahead{0};
    std::vector<YearMonth> order;
    compute_months(
        months, ThreadShare::unbudgeted(workers),
        [&](YearMonth month) {
          const int ahead = ++started - handed;
          int seen = most_ahead;
          while (ahead > seen && !most_ahead.compare_exchange_weak(seen, ahead)) {
          }
          // The earlier months finish last.
          std::this_thread::sleep_for(std::chrono::microseconds(200 * (month.month % 4)));
          ComputedMonth computed;
          computed.month = month;
          return computed;
        },
        [&](ComputedMonth& computed) {
          order.push_back(computed.month);
          ++handed;
        });
    ASSERT_EQ(order.size(), months.size());
    for (std::size_t i = 0; i < months.size(); ++i) {
      EXPECT_EQ(order[i].year, months[i].year);
      EXPECT_EQ(order[i].month, months[i].month);
    }
    EXPECT_LE(most_ahead, 2 * static_cast<int>(std::min<std::size_t>(workers, months.size())) + 1);
  }
}

// A worker that finished goes on past a first month slower than the later ones.
TEST(ComputeMonths, ASlowMonthDoesNotHoldTheOtherWorkersBack) {
  const std::vector<YearMonth> months = months_of(6);
  std::mutex mutex;
  std::condition_variable changed;
  int later_done = 0;
  bool first_waited_in_vain = false;
  std::vector<YearMonth> order;
  compute_months(
      months, ThreadShare::unbudgeted(2),
      [&](YearMonth month) {
        std::unique_lock lock(mutex);
        if (month.month == 1) {
          // Never waits the whole time once the other worker goes on.
          first_waited_in_vain =
              !changed.wait_for(lock, std::chrono::seconds(5), [&] { return later_done >= 3; });
        } else {
          ++later_done;
          changed.notify_all();
        }
        ComputedMonth computed;
        computed.month = month;
        return computed;
      },
      [&](ComputedMonth& computed) { order.push_back(computed.month); });
  EXPECT_FALSE(first_waited_in_vain);
  ASSERT_EQ(order.size(), months.size());
  for (std::size_t i = 0; i < months.size(); ++i) EXPECT_EQ(order[i].month, months[i].month);
}

TEST(ComputeMonths, AFailureEndsTheRunAndIsThrownOnce) {
  const std::vector<YearMonth> months = months_of(20);
  for (const unsigned workers : {1U, 4U}) {
    SCOPED_TRACE(workers);
    int handed = 0;
    EXPECT_THROW(compute_months(
                     months, ThreadShare::unbudgeted(workers),
                     [](YearMonth month) {
                       if (month.month == 5) throw std::runtime_error("bad month");
                       ComputedMonth computed;
                       computed.month = month;
                       return computed;
                     },
                     [&](ComputedMonth&) { ++handed; }),
                 std::runtime_error);
    EXPECT_LE(handed, 4);
  }
}

// However many processors and months: at least one month at a time, never more than there are
// months or processors; one month's walk, its checks' threads and its readers ahead fit on the
// processors, and so do all the months' walks and readers ahead together.
TEST(MonthThreads, NeverOutnumberTheProcessors) {
  for (unsigned processors = 0; processors <= 64; ++processors) {
    const unsigned usable = std::max(processors, 1U);
    for (std::size_t months = 0; months <= 130; ++months) {
      SCOPED_TRACE(testing::Message() << processors << " processors, " << months << " months");
      const MonthThreads threads = month_threads(processors, months);
      const unsigned at_once = threads.months_at_once;
      ASSERT_GE(at_once, 1U);
      ASSERT_LE(at_once, usable);
      if (months > 0) {
        ASSERT_LE(at_once, months);
      }
      ASSERT_LE(1 + threads.most_testers + threads.most_read_ahead, usable);
      ASSERT_LE(at_once * (1 + threads.most_read_ahead), usable);
    }
  }
}

// Months that take more room compute fewer at once: the months compute_months holds then (two
// a worker and the one handed on, or the one on the caller's thread) fit the room given to
// them, down to one month at a time however large one is; small months fill the processors.
TEST(MonthThreads, AsManyMonthsAtOnceAsTheirRoomHolds) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // As many as the processors and the months allow while they fit in the room; one at least.
  for (const std::size_t bytes : {std::size_t{0}, kMiB / 2, kMiB, 4 * kMiB, kMonthsMemory / 4,
                                  kMonthsMemory, 50 * kMonthsMemory}) {
    for (const unsigned processors : {1U, 4U, 15U}) {
      SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(processors));
      const unsigned at_once = month_threads(processors, 60, bytes).months_at_once;
      ASSERT_GE(at_once, 1U);
      EXPECT_LE(at_once, processors);
      if (at_once > 1) {
        EXPECT_LE(months_memory(at_once, bytes), kMonthsMemory);
      }
      if (at_once < processors) {
        EXPECT_GT(months_memory(at_once + 1, bytes), kMonthsMemory);
      }
    }
  }
  // Small months fill several processors; a month of a thousand stations takes the room alone.
  EXPECT_GT(month_threads(15, 60, month_bytes(20, 400)).months_at_once, 1U);
  EXPECT_EQ(month_threads(15, 60, month_bytes(1000, 8000)).months_at_once, 1U);
  // A month's room grows with its stations and its station line.
  EXPECT_LT(month_bytes(20, 400), month_bytes(1000, 8000));
  EXPECT_LT(month_bytes(20, 400), month_bytes(20, 15 * kMiB));
  EXPECT_GT(month_bytes(20, 15 * kMiB), 30 * kMiB);
  EXPECT_GT(month_bytes(1000, 8000), kMonthsMemory);
}

}  // namespace
}  // namespace tavrolin
