#pragma once

// The proleptic Gregorian calendar: leap years, month lengths, civil days, weekdays and seconds
// since 1970, for the reference period, the legal-time offset and the walk's date-times.

#include <cstdint>

namespace tavrolin {

// Divisible by 4 and not by 100, or divisible by 400.
bool is_leap_year(int year);

// Days of a month 1-12 of the year.
int days_in_month(int year, int month);

// Days from 1 January 1970 to a day of the proleptic Gregorian calendar, for any year. The day
// counts on from the month's start without a check. The month must be 1-12.
long long days_from_civil(long long year, int month, int day);

// Weekday of a day of the proleptic Gregorian calendar, 0 Sunday to 6 Saturday, for any year.
// The day counts on from the month's start without a check: day 0 is the previous month's last
// day and 31/02 lies in March. The month must be 1-12.
int weekday_of(int year, int month, int day);

// A month of the calendar.
struct YearMonth {
  int year = 0;
  int month = 0;  // 1-12
};

// The months before and after `month`.
YearMonth month_before(YearMonth month);
YearMonth month_after(YearMonth month);

// A calendar date and clock time, taken as written: no time zone.
struct CivilDateTime {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// True for a time of day 00:00:00 to 23:59:59.
constexpr bool is_time_of_day(int hour, int minute, int second = 0) {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// True for a real date of years 0001 to 9999 and a time of day.
bool is_valid(const CivilDateTime& t);

// Whole seconds from 01/01/1970 00:00:00 to `t`, both taken as written.
std::int64_t seconds_since_1970(const CivilDateTime& t);

// The day of the proleptic Gregorian calendar that is `days` after 1 January 1970; the
// inverse of days_from_civil. Only year, month and day are set.
CivilDateTime civil_from_days(long long days);

}  // namespace tavrolin
