/*
 * Turns seconds since 1970-01-01 UTC into civil dates and back, and moves between UTC and a legal
 * time of UTC+1 in winter and UTC+2 in summer. The offset is decided from a UTC instant, which is
 * unambiguous, so the way back from legal time guesses an instant and tests it.
 */
#include "base/calendar.hpp"

#include <cstdint>
#include <string>

#include "base/integer.hpp"
#include "samplegen/samplegen.hpp"

namespace tavrolin::samplegen {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerHour = 3600;

// Rounds down where C++ division cuts toward zero, so instants before 1970 fall on the right day:
// -1 second gives day -1 and second 86399, not day 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Relies on weekday_of counting Sunday as 0: when the 31st is a Wednesday, 3, the result is the
// day number of the 28th.
std::int64_t last_sunday(int year, int month, int last_day) {
  return days_from_civil(year, month, last_day) - weekday_of(year, month, last_day);
}

}  // namespace

CivilTime civil_from_seconds(std::int64_t seconds) {
  const std::int64_t days = floor_div(seconds, kSecondsPerDay);
  const std::int64_t second_of_day = seconds - days * kSecondsPerDay;

  // The inverse of days_from_civil: locate the era, then the year of the era, then the day of a
  // March-based year.
  const std::int64_t z = days + 719468;
  // An era is 400 years or 146097 days, counted from 1 March of year 0, which lies 719468 days
  // before 1970. Starting years in March puts the leap day last. Day 0 gives era 4, doe 135080,
  // yoe 369, doy 306 and mp 10: 1 January 1970.
  const std::int64_t era = floor_div(z, 146097);
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);

  CivilTime t;
  t.year = static_cast<int>(year);
  t.month = static_cast<int>(month);
  t.day = static_cast<int>(day);
  t.hour = static_cast<int>(second_of_day / kSecondsPerHour);
  t.minute = static_cast<int>(second_of_day % kSecondsPerHour / 60);
  t.second = static_cast<int>(second_of_day % 60);
  return t;
}

std::int64_t seconds_from_civil(const CivilTime& t) {
  return days_from_civil(t.year, t.month, t.day) * kSecondsPerDay + t.hour * kSecondsPerHour +
         std::int64_t{t.minute} * 60 + t.second;
}

int legal_offset_hours(std::int64_t utc_seconds) {
  const int year = civil_from_seconds(utc_seconds).year;
  // Both changes fall at 01:00 UTC on the last Sunday, and both months have 31 days.
  const std::int64_t summer_from = last_sunday(year, 3, 31) * kSecondsPerDay + kSecondsPerHour;
  const std::int64_t summer_until = last_sunday(year, 10, 31) * kSecondsPerDay + kSecondsPerHour;
  return utc_seconds >= summer_from && utc_seconds < summer_until ? 2 : 1;
}

std::int64_t utc_to_legal(std::int64_t utc_seconds) {
  return utc_seconds + legal_offset_hours(utc_seconds) * kSecondsPerHour;
}

std::int64_t legal_to_utc_first(const CivilTime& legal) {
  const std::int64_t as_utc = seconds_from_civil(legal);
  const std::int64_t summer_guess = as_utc - 2 * kSecondsPerHour;
  // In autumn 02:30 happens twice, at 00:30 and 01:30 UTC; the summer guess gives the first. In
  // spring 02:30 does not exist: the guess, 00:30 UTC, is still winter, so the result is 01:30
  // UTC, shown as 03:30.
  if (legal_offset_hours(summer_guess) == 2) return summer_guess;
  // Winter time, or the hour the clocks skip in spring, which the winter offset moves past.
  return as_utc - kSecondsPerHour;
}

std::string stamp(const CivilTime& legal) {
  std::string out;
  out.reserve(16);
  append_two_digits(out, legal.day);
  out.push_back('/');
  append_two_digits(out, legal.month);
  out.push_back('/');
  append_two_digits(out, legal.year / 100);
  append_two_digits(out, legal.year % 100);
  out.push_back(' ');
  append_two_digits(out, legal.hour);
  out.push_back(':');
  append_two_digits(out, legal.minute);
  return out;
}

}  // namespace tavrolin::samplegen
