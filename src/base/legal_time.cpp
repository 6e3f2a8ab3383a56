#include "base/legal_time.hpp"

#include <string>

#include "base/calendar.hpp"
#include "base/integer.hpp"
#include "base/run_error.hpp"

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
