#include "run/legal_time.hpp"

#include <string>

#include "run/run_error.hpp"

namespace tavrolin {

namespace {

constexpr int kWinterOffset = 1;
constexpr int kSummerOffset = 2;
// March and October have 31 days, so their last Sunday is one of their last seven days.
constexpr int kEarliestLastSunday = 25;

std::string_view piece(std::string_view text, std::size_t first, std::size_t length) {
  if (first >= text.size()) return {};
  return text.substr(first, length);
}

bool winter_by_month(int month) {
  return month <= 3 || month >= 11;
}

// True from the month's last Sunday to its end: the latest Sunday on or before the day is then
// the 25th or later.
bool on_or_after_last_sunday(int day, int weekday) {
  return day - weekday >= kEarliestLastSunday;
}

}  // namespace

long long days_from_civil(long long year, int month, int day) {
  // The year is taken to start on 1 March, so that the leap day is the last day of the year and
  // the days before each month follow the closed form (153 * m + 2) / 5 with m counted from March;
  // whole 400-year eras of 146097 days then carry the year without any table.
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long year_of_era = year - era * 400;
  const long long month_from_march = month > 2 ? month - 3 : month + 9;
  const long long day_of_year = (153 * month_from_march + 2) / 5 + day - 1;
  const long long day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;  // 0 is 1 January 1970
}

int weekday_of(int year, int month, int day) {
  constexpr int kThursday = 4;  // 1 January 1970
  const long long remainder = (days_from_civil(year, month, day) + kThursday) % 7;
  return static_cast<int>(remainder < 0 ? remainder + 7 : remainder);
}

int HiverEteDate(std::string_view date) {
  const int day = parse_integer(piece(date, 0, 2));
  const int month = parse_integer(piece(date, 3, 2));
  const int year = parse_integer(piece(date, 6, 4));
  if (month < 1 || month > 12) {
    throw RunError('"' + std::string(date.substr(0, 10)) + "\" is not a valid date");
  }
  const int weekday = weekday_of(year, month, day);
  bool winter = winter_by_month(month);
  if (month == 3 && on_or_after_last_sunday(day, weekday)) winter = false;
  if (month == 10 && on_or_after_last_sunday(day, weekday)) winter = true;
  return winter ? kWinterOffset : kSummerOffset;
}

}  // namespace tavrolin
