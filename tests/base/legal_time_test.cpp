#include "base/legal_time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/calendar.hpp"
#include "base/run_error.hpp"

namespace tavrolin {
namespace {

std::string date_text(int day, int month, int year) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
  return text;
}

// The logger's own rule, valid from 2000 to 2099 only: a weekday from fixed month keys counted
// from the year 2000, then the season by month with the last-Sunday test in March and October.
struct CenturyRule {
  int weekday;
  int offset;
};

// The sum modulo 7 is the weekday, 0 for Sunday. For 31/03/2024 it is 24 + 6 + 31 + 4 + 5 = 70, so
// 0; for 30/03/2024 it is 69, so 6, a Saturday.
CenturyRule century_rule(int day, int month, int year) {
  static constexpr int kMonthKeys[12] = {1, 4, 4, 0, 2, 5, 0, 3, 6, 1, 4, 6};
  const int y = year - 2000;
  int num = y + y / 4 + day + kMonthKeys[month - 1] + 5;
  // The sum counts the leap day of a leap year, which January and February have not reached yet.
  if (year % 4 == 0 && month <= 2) num -= 1;
  num %= 7;
  bool winter = month <= 3 || month >= 11;
  // day - num is the Sunday on or before the day; from the 25th on, it is the last one of a 31-day
  // month. On 31/03/2024, 31 - 25 = 6 >= 0 gives summer; on 30/03/2024, 5 < 6 leaves winter.
  if (month == 3 && day - 25 >= num) winter = false;
  if (month == 10 && day - 25 >= num) winter = true;
  return {num, winter ? 1 : 2};
}

std::string expect_error(std::string_view date) {
  try {
    HiverEteDate(date);
  } catch (const RunError& error) {
    return error.what();
  }
  // Without an error the failure is recorded here, and the empty text returned then fails the
  // caller's comparison as well.
  ADD_FAILURE() << "no error for \"" << date << '"';
  return {};
}

TEST(HiverEteDate, ChangeDaysAroundTheYear) {
  const struct {
    const char* date;
    int weekday;
    int offset;
  } cases[] = {
      {"01/01/2000", 6, 1}, {"01/01/2024", 1, 1}, {"29/02/2024", 4, 1}, {"24/03/2024", 0, 1},
      {"30/03/2024", 6, 1}, {"31/03/2024", 0, 2}, {"01/04/2024", 1, 2}, {"15/07/2024", 1, 2},
      {"26/10/2024", 6, 2}, {"27/10/2024", 0, 1}, {"29/03/2025", 6, 1}, {"30/03/2025", 0, 2},
      {"25/10/2025", 6, 2}, {"26/10/2025", 0, 1}, {"30/10/2027", 6, 2}, {"31/10/2027", 0, 1},
      {"24/03/2029", 6, 1}, {"25/03/2029", 0, 2}, {"31/12/2099", 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    const std::string date = c.date;
    EXPECT_EQ(weekday_of(std::stoi(date.substr(6)), std::stoi(date.substr(3, 2)),
                         std::stoi(date.substr(0, 2))),
              c.weekday);
    EXPECT_EQ(HiverEteDate(c.date), c.offset);
  }
}

TEST(HiverEteDate, WholeDayDecidesWhateverTheClockTime) {
  // 01:30 comes before the clocks change that night, yet the whole day takes the new offset.
  EXPECT_EQ(HiverEteDate("31/03/2024 01:30"), 2);
  EXPECT_EQ(HiverEteDate("27/10/2024 01:30"), 1);
  EXPECT_EQ(HiverEteDate("31/03/2024 23:50"), HiverEteDate("31/03/2024"));
  EXPECT_EQ(HiverEteDate("26/10/2024 23:59:59 and more"), 2);
}

TEST(HiverEteDate, SeparatorsAreNotExamined) {
  EXPECT_EQ(HiverEteDate("31-03-2024"), 2);
  EXPECT_EQ(HiverEteDate("30x03y2024"), 1);
  EXPECT_EQ(HiverEteDate("27.10.2024"), 1);
}

TEST(HiverEteDate, RejectsPiecesThatAreNotIntegers) {
  const struct {
    const char* date;
    // The message quotes the piece, not the whole date; a piece past the end of the text is quoted
    // as empty.
    const char* message;
  } cases[] = {
      {"ab/03/2024", "\"ab\" is an invalid integer"},
      {" 1/03/2024", "\" 1\" is an invalid integer"},
      {"31/0x/2024", "\"0x\" is an invalid integer"},
      {"31/03/20a4", "\"20a4\" is an invalid integer"},
      {"31/03/ 024", "\" 024\" is an invalid integer"},
      {"", "\"\" is an invalid integer"},
      {"31/03", "\"\" is an invalid integer"},
      {"31/03/", "\"\" is an invalid integer"},
      {"1/3/2024", "\"1/\" is an invalid integer"},  // the pieces sit at fixed places
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(expect_error(c.date), c.message);
  }
}

// The remembered offset answers as HiverEteDate does, errors included, whatever came before:
// a date after a failed one, the same date again, a date that differs past its 10th character.
TEST(LegalTimeOffsets, AnswerAsHiverEteDate) {
  const char* const dates[] = {"30/03/2024", "31/03/2024", "31/03/2024 10:00", "31/03/2024",
                               "31/0x/2024", "31/0x/2024", "31/03/2024",       "15/13/2024",
                               "26/10/2024", "27/10/2024", "27/10/2024",       "01/11/2024",
                               "31/03"};
  // One object for the whole list: a new one for each date would have nothing remembered to get
  // wrong.
  LegalTimeOffsets offsets;
  for (const char* const date : dates) {
    SCOPED_TRACE(date);
    std::string expected_error;
    int expected = 0;
    try {
      expected = HiverEteDate(date);
    } catch (const RunError& error) {
      expected_error = error.what();
    }
    try {
      EXPECT_EQ(offsets.offset(date), expected);
      // Reached only when offset() did not throw, so it fails if HiverEteDate did.
      EXPECT_EQ(expected_error, "");
    } catch (const RunError& error) {
      // expected_error is still empty if HiverEteDate gave an offset, so an error from offset()
      // alone fails here.
      EXPECT_EQ(std::string(error.what()), expected_error);
    }
  }
}

TEST(HiverEteDate, RejectsMonthsOutsideTheYear) {
  EXPECT_EQ(expect_error("15/00/2024"), "\"15/00/2024\" is not a valid date");
  EXPECT_EQ(expect_error("15/13/2024"), "\"15/13/2024\" is not a valid date");
  // -1 reads as an integer, so it is the month's range that turns it down.
  EXPECT_EQ(expect_error("15/-1/2024"), "\"15/-1/2024\" is not a valid date");
  // Only the first ten characters are quoted, without the time.
  EXPECT_EQ(expect_error("15/13/2024 10:00"), "\"15/13/2024\" is not a valid date");
}

TEST(HiverEteDate, EqualsTheCenturyRuleFrom2000To2099) {
  // Days 0 and 29-31 of every month are included: the day is not checked, and both count it on
  // from the month's start.
  for (int year = 2000; year <= 2099; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 0; day <= 31; ++day) {
        const CenturyRule expected = century_rule(day, month, year);
        const std::string date = date_text(day, month, year);
        // ASSERT stops at the first wrong date, rather than reporting up to 38,400 of them.
        ASSERT_EQ(weekday_of(year, month, day), expected.weekday) << date;
        ASSERT_EQ(HiverEteDate(date), expected.offset) << date;
      }
    }
  }
}

// Every real day of the century, by its number, as by its date.
TEST(WholeDayOffset, IsHiverEteDateOfTheDaysDate) {
  for (long long day = days_from_civil(2000, 1, 1); day < days_from_civil(2100, 1, 1); ++day) {
    const CivilDateTime civil = civil_from_days(day);
    const std::string date = date_text(civil.day, civil.month, static_cast<int>(civil.year));
    ASSERT_EQ(whole_day_offset(day), HiverEteDate(date)) << date;
  }
}

TEST(HiverEteDate, SummerFromLastSundayOfMarchToLastSundayOfOctoberInAnyYear) {
  using namespace std::chrono;
  for (int y = 1900; y <= 2199; ++y) {
    const year_month_day march_change{sys_days{std::chrono::year{y} / March / Sunday[last]}};
    const year_month_day october_change{sys_days{std::chrono::year{y} / October / Sunday[last]}};
    for (sys_days d = sys_days{std::chrono::year{y} / 1 / 1};
         d <= sys_days{std::chrono::year{y} / 12 / 31}; d += days{1}) {
      const year_month_day ymd{d};
      const int day = static_cast<int>(static_cast<unsigned>(ymd.day()));
      const int month = static_cast<int>(static_cast<unsigned>(ymd.month()));
      // The March change day is already summer and the October one already winter: in 2024, summer
      // runs from 31/03 to 26/10.
      const bool summer = ymd >= march_change && ymd < october_change;
      const std::string date = date_text(day, month, y);
      ASSERT_EQ(HiverEteDate(date), summer ? 2 : 1) << date;
      ASSERT_EQ(weekday_of(y, month, day), static_cast<int>(weekday{d}.c_encoding())) << date;
    }
  }
}

// The change days, the day each falls on, and the logger's clock around them, against the
// standard library's calendar in every year of four centuries.
TEST(ClockChanges, LastSundaysOfMarchAndOctoberAtOneUtc) {
  using namespace std::chrono;
  for (int y = 1900; y <= 2299; ++y) {
    const sys_days march{std::chrono::year{y} / March / Sunday[last]};
    const sys_days october{std::chrono::year{y} / October / Sunday[last]};
    const ClockChanges changes = clock_changes(y);
    ASSERT_EQ(changes.forward, march.time_since_epoch().count()) << y;
    ASSERT_EQ(changes.back, october.time_since_epoch().count()) << y;
    ASSERT_EQ(clock_change_on(changes.forward), ClockChange::Forward) << y;
    ASSERT_EQ(clock_change_on(changes.back), ClockChange::Back) << y;
    for (const sys_days other : {march - days{7}, march + days{1}, october - days{1},
                                 october + days{7}, sys_days{std::chrono::year{y} / 7 / 1}}) {
      ASSERT_EQ(clock_change_on(other.time_since_epoch().count()), ClockChange::None) << y;
    }
    const UtcMinutes forward{march + hours{1}};
    const UtcMinutes back{october + hours{1}};
    ASSERT_EQ(clock_offset_at(forward - Minutes{1}), 1) << y;
    ASSERT_EQ(clock_offset_at(forward), 2) << y;
    ASSERT_EQ(clock_offset_at(back - Minutes{1}), 2) << y;
    ASSERT_EQ(clock_offset_at(back), 1) << y;
    ASSERT_EQ(clock_offset_at(UtcMinutes{sys_days{std::chrono::year{y} / 1 / 1}}), 1) << y;
    ASSERT_EQ(clock_offset_at(UtcMinutes{sys_days{std::chrono::year{y} / 12 / 31} + hours{23}}), 1)
        << y;
  }
}

// The logger's offset for a stamp: the whole day's but on the nights of change, where the stamps
// before 02:00 keep the offset of the day before and October's 02:00-02:59 comes twice.
TEST(ClockChanges, StampOffsetOnTheNightsOfChange) {
  const struct {
    ClockChange change;
    int hour;
    bool repeated_hour_begun;
    int day_offset;
    int offset;
  } cases[] = {
      {ClockChange::Forward, 0, false, 2, 1}, {ClockChange::Forward, 1, false, 2, 1},
      {ClockChange::Forward, 3, false, 2, 2}, {ClockChange::Forward, 23, false, 2, 2},
      {ClockChange::Back, 1, false, 1, 2},    {ClockChange::Back, 2, false, 1, 2},
      {ClockChange::Back, 2, true, 1, 1},     {ClockChange::Back, 3, false, 1, 1},
      {ClockChange::Back, 1, true, 1, 2},     {ClockChange::None, 1, false, 2, 2},
      {ClockChange::None, 2, true, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stamp_offset(c.change, c.hour, c.repeated_hour_begun, c.day_offset), c.offset)
        << static_cast<int>(c.change) << " at " << c.hour
        << (c.repeated_hour_begun ? " again" : "");
  }
}

}  // namespace
}  // namespace tavrolin
