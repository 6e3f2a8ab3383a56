/*
 * Checks the calendar arithmetic against three kinds of reference: fixed tables for leap years,
 * month lengths and day counts, the standard chrono library for weekdays, and hand-worked second
 * counts. Days are counted from 1 January 1970 and go negative before it; one seconds case builds
 * on the day count tested here. weekday_of accepts days that the month does not have, while
 * is_valid turns them down.
 */
#include "base/calendar.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tavrolin {
namespace {

// The reference weekday, 0 for Sunday to 6 for Saturday. The day is added to the first of the
// month instead of going into the date itself, so a day outside the month runs on into the next
// one or back into the last: 31/02/2023 counts as 03/03/2023, a Friday, 5.
int chrono_weekday(int year, int month, int day) {
  using namespace std::chrono;
  const sys_days days{std::chrono::year{year} / static_cast<unsigned>(month) / 1};
  return static_cast<int>(weekday{days + std::chrono::days{day - 1}}.c_encoding());
}

TEST(Calendar, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(is_leap_year(2024));
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_TRUE(is_leap_year(2400));
  EXPECT_FALSE(is_leap_year(2023));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_FALSE(is_leap_year(2100));

  // The lengths in a common year; a leap year differs in February alone.
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    EXPECT_EQ(days_in_month(2023, month), lengths[month - 1]);
    EXPECT_EQ(days_in_month(2024, month), month == 2 ? 29 : lengths[month - 1]);
  }
  EXPECT_EQ(days_in_month(2100, 2), 28);
  EXPECT_EQ(days_in_month(2000, 2), 29);
}

TEST(DaysFromCivil, KnownDates) {
  struct Case {
    long long year;
    int month, day;
    long long days;
  };
  // 1900 has no 29 February, so its 1 March comes 59 days after 1 January: -25567 + 59 = -25508.
  const Case cases[] = {
      {1970, 1, 1, 0},      {1969, 12, 31, -1},   {2000, 3, 1, 11017},
      {2024, 2, 29, 19782}, {2024, 3, 1, 19783},  {1600, 3, 1, -135080},
      {2100, 3, 1, 47541},  {1900, 3, 1, -25508}, {2038, 1, 19, 24855},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(days_from_civil(c.year, c.month, c.day), c.days)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(WeekdayOf, ExactForYearsAroundZeroAndUncheckedDays) {
  const struct {
    int year, month, day;
  } cases[] = {{1, 1, 1},      {0, 3, 1},      {0, 2, 29},   {-1, 12, 31},  {-401, 3, 1},
               {1582, 10, 15}, {9999, 12, 31}, {2024, 3, 0}, {2023, 2, 31}, {2024, 2, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + '-' + std::to_string(c.month) + '-' +
                 std::to_string(c.day));
    EXPECT_EQ(weekday_of(c.year, c.month, c.day), chrono_weekday(c.year, c.month, c.day));
  }
}

TEST(SecondsSince1970, TakesTheDateAndTimeAsWritten) {
  EXPECT_EQ(seconds_since_1970({1970, 1, 1, 0, 0, 0}), 0);
  EXPECT_EQ(seconds_since_1970({2024, 3, 31, 23, 59, 59}),
            days_from_civil(2024, 3, 31) * 86400 + 86399);
  // One day before 1970, plus 23 hours: -86400 + 82800.
  EXPECT_EQ(seconds_since_1970({1969, 12, 31, 23, 0, 0}), -3600);
}

TEST(CivilDateTime, OnlyRealDatesAndTimesAreValid) {
  EXPECT_TRUE(is_valid({2024, 2, 29, 23, 59, 59}));
  EXPECT_FALSE(is_valid({2023, 2, 29, 0, 0, 0}));
  EXPECT_FALSE(is_valid({2024, 13, 1, 0, 0, 0}));
  EXPECT_FALSE(is_valid({2024, 4, 31, 0, 0, 0}));
  EXPECT_FALSE(is_valid({2024, 4, 30, 24, 0, 0}));
  EXPECT_FALSE(is_valid({2024, 4, 30, 0, 60, 0}));
  // Year 0 is not valid here, though weekday_of counts through it.
  EXPECT_FALSE(is_valid({0, 1, 1, 0, 0, 0}));
  // Each field's other bound.
  EXPECT_TRUE(is_valid({9999, 12, 31, 0, 0, 0}));
  for (const CivilDateTime t :
       {CivilDateTime{10000, 1, 1, 0, 0, 0}, CivilDateTime{2024, 0, 1, 0, 0, 0},
        CivilDateTime{2024, 1, 0, 0, 0, 0}, CivilDateTime{2024, 1, 1, -1, 0, 0},
        CivilDateTime{2024, 1, 1, 0, -1, 0}, CivilDateTime{2024, 1, 1, 0, 0, -1},
        CivilDateTime{2024, 1, 1, 0, 0, 60}}) {
    EXPECT_FALSE(is_valid(t)) << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':'
                              << t.minute << ':' << t.second;
  }
}

}  // namespace
}  // namespace tavrolin
