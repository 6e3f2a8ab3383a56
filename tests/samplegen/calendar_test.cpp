/*
 * Checks the calendar arithmetic and the legal-time conversions in both directions. The first test
 * needs no table: it walks through two centuries and compares each day with the one before. The
 * two LegalTime tests run tables whose instants are built by utc(), so they rest on
 * seconds_from_civil being right, which the first test checks for one instant at its end.
 */
#include "base/calendar.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "samplegen/samplegen.hpp"
#include "support/export_text.hpp"

namespace tavrolin::samplegen {
namespace {

// Walking day by day proves civil_from_seconds the inverse of the calendar's days_from_civil and
// the month lengths right, leap centuries included.
TEST(CivilFromSeconds, InvertsDaysFromCivilDayByDay) {
  // The range takes in the ends of February 1900, 2000 and 2100; of these only 2000 has a 29th.
  const std::int64_t first = days_from_civil(1899, 12, 25);
  const std::int64_t last = days_from_civil(2101, 1, 5);
  CivilTime previous = civil_from_seconds(first * 86400);
  for (std::int64_t d = first + 1; d <= last; ++d) {
    const CivilTime t = civil_from_seconds(d * 86400 + 45296);  // 12:34:56
    ASSERT_EQ(days_from_civil(t.year, t.month, t.day), d);
    ASSERT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 123456);
    const bool new_month = t.day == 1;
    // The modulo carries December into January: 12 % 12 + 1 is 1.
    ASSERT_TRUE(new_month ? (t.month == previous.month % 12 + 1) : (t.day == previous.day + 1));
    if (new_month) {
      const bool leap =
          (previous.year % 4 == 0 && previous.year % 100 != 0) || previous.year % 400 == 0;
      const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      // A month's length shows only once the next month begins, while previous still holds its
      // last day.
      ASSERT_EQ(previous.day, lengths[previous.month - 1]) << previous.year;
    }
    previous = t;
  }
  EXPECT_EQ(seconds_from_civil(CivilTime{2024, 3, 31, 1, 0, 0}),
            days_from_civil(2024, 3, 31) * 86400 + 3600);
}

std::int64_t utc(int year, int month, int day, int hour, int minute, int second = 0) {
  return seconds_from_civil(CivilTime{year, month, day, hour, minute, second});
}

// The clocks change at 01:00 UTC on the last Sunday, not at a day boundary.
TEST(LegalTime, ChangesAtOneUtcOnTheLastSundays) {
  struct Case {
    std::int64_t utc_seconds;
    int offset;
    const char* legal;
  };
  // The rows sit on both sides of a change. In March 2024, 00:59:59 UTC gives 01:59 and one second
  // later gives 03:00; in October the stamp goes from 02:59 back to 02:00. The 25th and the 31st
  // are the earliest and latest dates a last Sunday can have in a 31-day month.
  const Case cases[] = {
      {utc(2024, 3, 30, 23, 30), 1, "31/03/2024 00:30"},
      {utc(2024, 3, 31, 0, 59, 59), 1, "31/03/2024 01:59"},
      {utc(2024, 3, 31, 1, 0), 2, "31/03/2024 03:00"},
      {utc(2024, 7, 15, 12, 0), 2, "15/07/2024 14:00"},
      {utc(2024, 10, 27, 0, 59, 59), 2, "27/10/2024 02:59"},
      {utc(2024, 10, 27, 1, 0), 1, "27/10/2024 02:00"},
      {utc(2024, 12, 31, 23, 0), 1, "01/01/2025 00:00"},
      {utc(2025, 3, 30, 0, 59), 1, "30/03/2025 01:59"},
      {utc(2025, 3, 30, 1, 0), 2, "30/03/2025 03:00"},
      {utc(2025, 10, 26, 0, 59), 2, "26/10/2025 02:59"},
      {utc(2025, 10, 26, 1, 0), 1, "26/10/2025 02:00"},
      {utc(2027, 10, 31, 1, 0), 1, "31/10/2027 02:00"},
      {utc(2029, 3, 25, 1, 0), 2, "25/03/2029 03:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(legal_offset_hours(c.utc_seconds), c.offset) << c.legal;
    EXPECT_EQ(test::legal_stamp_of(c.utc_seconds), c.legal);
  }
}

TEST(LegalTime, LegalToUtcTakesTheEarlierInstant) {
  struct Case {
    CivilTime legal;
    std::int64_t utc_seconds;
  };
  // For 02:30 on 27 October, offset 2 gives 00:30 UTC and offset 1 gives 01:30, and the earlier is
  // expected. For 02:30 on 31 March, offset 1 gives 01:30 UTC, when the clocks already show 03:30.
  const Case cases[] = {
      {{2024, 1, 1, 0, 0, 0}, utc(2023, 12, 31, 23, 0)},
      {{2024, 3, 31, 1, 59, 0}, utc(2024, 3, 31, 0, 59)},
      {{2024, 3, 31, 3, 0, 0}, utc(2024, 3, 31, 1, 0)},
      // Skipped in spring: the winter offset carries it past the change.
      {{2024, 3, 31, 2, 30, 0}, utc(2024, 3, 31, 1, 30)},
      // Twice in autumn: the summer-time instant comes first.
      {{2024, 10, 27, 2, 30, 0}, utc(2024, 10, 27, 0, 30)},
      {{2024, 10, 27, 3, 0, 0}, utc(2024, 10, 27, 2, 0)},
      {{2024, 11, 1, 0, 0, 0}, utc(2024, 10, 31, 23, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(legal_to_utc_first(c.legal), c.utc_seconds) << stamp(c.legal);
  }
}

}  // namespace
}  // namespace tavrolin::samplegen
