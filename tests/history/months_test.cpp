// Many months on worker threads: handed on in the list's order whatever order they finish in,
// never more computed ahead than there are workers, a failure thrown once every worker stopped;
// the processors shared out between the months and the threads beside their walks.
#include "history/months.hpp"

#include <gtest/gtest.h>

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
        months, workers,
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
      months, 2,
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
                     months, workers,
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

// Never more threads than processors while there are months for them, a month's walk counted.
TEST(MonthThreads, ShareTheProcessorsOutWithoutOversubscribingThem) {
  struct Case {
    unsigned processors;
    std::size_t months;
    unsigned at_once;
    unsigned checks;  // threads of their own
    unsigned read_ahead;
  };
  const Case cases[] = {
      // The walks fill the processors.
      {4, 60, 4, 0, 0},
      {4, 4, 4, 0, 0},
      {15, 60, 15, 0, 0},
      {1, 12, 1, 0, 0},
      // A processor left for the checks, then the readers ahead of each month.
      {4, 3, 3, 1, 0},
      {4, 2, 2, 1, 0},
      {4, 1, 1, 1, 2},
      {15, 5, 5, 1, 1},
      {15, 2, 2, 1, 5},
      {2, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.processors << " processors, " << c.months << " months");
    const MonthThreads threads = month_threads(c.processors, c.months);
    EXPECT_EQ(threads.months_at_once, c.at_once);
    EXPECT_EQ(threads.checks.count, c.checks);
    EXPECT_EQ(threads.most_read_ahead, c.read_ahead);
  }
}

}  // namespace
}  // namespace tavrolin
