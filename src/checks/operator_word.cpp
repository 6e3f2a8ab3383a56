/*
 * Reads an instant of fixed layout into minutes since 1970 UTC: length and separators are checked
 * first, then each field is read at its own place and held to its range.
 */
#include "checks/operator_word.hpp"

#include <cstddef>

#include "base/calendar.hpp"

namespace tavrolin {

namespace {

// The number of `count` digits at `at`; -1 when one is no digit.
int digits_at(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  // Nothing here checks the text's length: the caller must have made sure that `at + count` does
  // not pass its end.
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> iso_instant_minutes(std::string_view text) {
  // yyyy-mm-ddThh:mm+hh:mm
  constexpr std::size_t kLength = 22;
  if (text.size() != kLength || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || (text[16] != '+' && text[16] != '-') || text[19] != ':') {
    return std::nullopt;
  }
  const int year = digits_at(text, 0, 4);
  const int month = digits_at(text, 5, 2);
  const int day = digits_at(text, 8, 2);
  const int hour = digits_at(text, 11, 2);
  const int minute = digits_at(text, 14, 2);
  const int offset_hours = digits_at(text, 17, 2);
  const int offset_minutes = digits_at(text, 20, 2);
  // The month is tested before days_in_month is asked about it; a field that held no digit arrives
  // as -1.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) ||
      !is_time_of_day(hour, minute) || offset_hours < 0 || offset_hours > 14 ||
      offset_minutes < 0 || offset_minutes > 59) {
    return std::nullopt;
  }
  constexpr std::int64_t kMinutesPerHour = 60;
  constexpr std::int64_t kMinutesPerDay = 24 * kMinutesPerHour;
  const std::int64_t offset =
      (offset_hours * kMinutesPerHour + offset_minutes) * (text[16] == '-' ? -1 : 1);
  // The offset is taken away, as a clock ahead of UTC shows more: 14:05+02:00 is 845 - 120 = 725
  // minutes into the day, 12:05 UTC.
  return days_from_civil(year, month, day) * kMinutesPerDay + hour * kMinutesPerHour + minute -
         offset;
}

}  // namespace tavrolin
