#include "base/calendar.hpp"

#include <array>
#include <cstddef>

namespace tavrolin {

namespace {

constexpr std::array<int, 12> kTabNbJoursMois = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  if (month == 2 && is_leap_year(year)) return 29;
  return kTabNbJoursMois[static_cast<std::size_t>(month - 1)];
}

YearMonth month_before(YearMonth month) {
  if (month.month == 1) return {month.year - 1, 12};
  return {month.year, month.month - 1};
}

YearMonth month_after(YearMonth month) {
  if (month.month == 12) return {month.year + 1, 1};
  return {month.year, month.month + 1};
}

long long days_from_civil(long long year, int month, int day) {
  // The year is taken to start on 1 March, so that the leap day is the last day of the year and
  // the days before each month follow the closed form (153 * m + 2) / 5 with m counted from March;
  // whole 400-year eras of 146097 days then carry the year without any table.
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long year_of_era = year - era * 400;                            // [0, 399]
  const long long month_from_march = month > 2 ? month - 3 : month + 9;      // [0, 11]
  const long long day_of_year = (153 * month_from_march + 2) / 5 + day - 1;  // [0, 365]
  const long long day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // [0, 146096]
  return era * 146097 + day_of_era - 719468;                                  // 0 is 1 January 1970
}

CivilDateTime civil_from_days(long long days) {
  // The steps of days_from_civil backwards, in the same eras and March years.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long day_of_era = days - era * 146097;  // [0, 146096]
  const long long year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long long day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // [0, 365]
  const long long month_from_march = (5 * day_of_year + 2) / 153;              // [0, 11]
  CivilDateTime t;
  t.day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  t.month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  t.year = static_cast<int>(year_of_era + era * 400 + (t.month <= 2 ? 1 : 0));
  return t;
}

int weekday_of(int year, int month, int day) {
  constexpr int kThursday = 4;  // 1 January 1970
  const long long remainder = (days_from_civil(year, month, day) + kThursday) % 7;
  return static_cast<int>(remainder < 0 ? remainder + 7 : remainder);
}

bool is_valid(const CivilDateTime& t) {
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= days_in_month(t.year, t.month) && is_time_of_day(t.hour, t.minute, t.second);
}

std::int64_t seconds_since_1970(const CivilDateTime& t) {
  return ((days_from_civil(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

}  // namespace tavrolin
