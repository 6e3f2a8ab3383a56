// The months of a history run kept in a store: each month walked written once, whether by the
// thread that hands the months on or, when that one is behind, by the thread that walked it.
#include "history/stored_months.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/thread_budget.hpp"
#include "report/report_fixture.hpp"
#include "report/tables.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

// A walk that gives every month the same three days, their values shifted by the month.
ComputedMonth walked_month(YearMonth month) {
  std::vector<report_test::DayText> days;
  for (int d = 0; d < 3; ++d) {
    const std::string tenths = std::to_string(month.month + d) + ".5";
    days.push_back(
        {tenths, tenths + " 14:05", "0.2", "55.0", "18.0 03:10", "1013.2 04:00", "1018.8 16:20"});
  }
  ComputedMonth computed;
  computed.month = month;
  computed.verdict.days = 3;
  computed.report = report_test::february_of(days);
  computed.figures = calendar_month_figures(*computed.report);
  return computed;
}

// Months walked before any is handed on: those beyond the few that may wait for the hand-on
// thread are written by their walks at once, the others as they are kept, and each reads back
// as it was walked.
TEST(StoredMonths, EveryMonthWalkedIsWrittenOnceWhicheverThreadWritesIt) {
  const test::TempDir dir;
  const std::string url = "sqlite:" + (dir / "Tavrolin.sqlite").string();
  const auto open = [&] { return Store::open(url, ""); };
  ThreadBudget budget(2);
  StoredMonths stored(
      open, [](YearMonth) { return std::vector<std::string>{}; }, walked_month,
      "2024-03-01T09:00:00.000000000Z", operating_system(), budget);
  std::vector<ComputedMonth> months;
  for (int m = 1; m <= 12; ++m) months.push_back(stored({2023, m}));

  const std::size_t written_by_walks = open().stored_months().size();
  EXPECT_GT(written_by_walks, 0U);
  EXPECT_LT(written_by_walks, months.size());
  for (const ComputedMonth& month : months) stored.keep(month);
  EXPECT_EQ(stored.failure(), "");

  Store store = open();
  const std::vector<StoredMonthEntry> entries = store.stored_months();
  ASSERT_EQ(entries.size(), months.size());
  for (const ComputedMonth& month : months) {
    const std::optional<StoredMonth> read = store.read_month(month.month);
    ASSERT_TRUE(read && read->report) << month.month.month;
    EXPECT_EQ(tidy_table(*read->report), tidy_table(*month.report)) << month.month.month;
  }
}

}  // namespace
}  // namespace tavrolin
