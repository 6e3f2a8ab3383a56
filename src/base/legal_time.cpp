#include "base/legal_time.hpp"

#include <string>

#include "base/calendar.hpp"
#include "base/integer.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"

namespace tavrolin {

namespace {

constexpr int kWinterOffset = 1;
constexpr int kSummerOffset = 2;
// March and October have 31 days, so their last Sunday is one of their last seven days.
constexpr int kEarliestLastSunday = 25;

bool winter_by_month(int month) {
  return month <= 3 || month >= 11;
}

// True from the month's last Sunday to its end: the latest Sunday on or before the day is then
// the 25th or later.
bool on_or_after_last_sunday(int day, int weekday) {
  return day - weekday >= kEarliestLastSunday;
}

}  // namespace

int HiverEteDate(std::string_view date) {
  return legal_date(date).offset;
}

LegalDate legal_date(std::string_view date) {
  const int day = parse_integer(field_of(date, kDayField));
  const int month = parse_integer(field_of(date, kMonthField));
  const int year = parse_integer(field_of(date, kYearField));
  if (month < 1 || month > 12) {
    throw RunError('"' + std::string(field_of(date, kDateField)) + "\" is not a valid date");
  }
  const int weekday = weekday_of(year, month, day);
  bool winter = winter_by_month(month);
  if (month == 3 && on_or_after_last_sunday(day, weekday)) winter = false;
  if (month == 10 && on_or_after_last_sunday(day, weekday)) winter = true;
  return {winter ? kWinterOffset : kSummerOffset, days_from_civil(year, month, day)};
}

}  // namespace tavrolin
