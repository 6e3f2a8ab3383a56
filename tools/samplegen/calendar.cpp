/*
 * Converts between UTC seconds, legal time and its printed stamp. Both directions count legal time
 * as if it were UTC and shift it by whole hours, so only the offset lookup knows about clock
 * changes. The way back has to try an offset first, since the lookup takes UTC.
 */
#include "base/calendar.hpp"

#include <chrono>
#include <cstdint>
#include <string>

#include "base/instant.hpp"
#include "base/integer.hpp"
#include "base/legal_time.hpp"
#include "samplegen/samplegen.hpp"

namespace tavrolin::samplegen {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerHour = 3600;

// Rounds down where `/` truncates toward zero, so the second of the day stays in 0 to 86399 before
// 1970: second -1 gives day -1 and 23:59:59, not day 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

CivilTime civil_from_seconds(std::int64_t seconds) {
  const std::int64_t days = floor_div(seconds, kSecondsPerDay);
  const std::int64_t second_of_day = seconds - days * kSecondsPerDay;

  const CivilDateTime date = civil_from_days(days);

  CivilTime t;
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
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
  return clock_offset_at(
      std::chrono::floor<Minutes>(std::chrono::sys_seconds{std::chrono::seconds{utc_seconds}}));
}

std::int64_t utc_to_legal(std::int64_t utc_seconds) {
  return utc_seconds + legal_offset_hours(utc_seconds) * kSecondsPerHour;
}

std::int64_t legal_to_utc_first(const CivilTime& legal) {
  const std::int64_t as_utc = seconds_from_civil(legal);
  const std::int64_t summer_guess = as_utc - kSummerOffset * kSecondsPerHour;
  // The guess holds only if summer time is in force at that instant. On 27 October 2024, 02:30
  // occurs twice: the guess, 00:30 UTC, is still summer and is the earlier one.
  if (legal_offset_hours(summer_guess) == kSummerOffset) return summer_guess;
  // Winter time, or the hour the clocks skip in spring, which the winter offset moves past.
  return as_utc - kWinterOffset * kSecondsPerHour;
}

std::string stamp(const CivilTime& legal) {
  std::string out;
  out.reserve(16);
  append_two_digits(out, legal.day);
  out.push_back('/');
  append_two_digits(out, legal.month);
  out.push_back('/');
  // The year goes out in two halves, 2024 as 20 and 24, which fits years 0 to 9999.
  append_two_digits(out, legal.year / 100);
  append_two_digits(out, legal.year % 100);
  out.push_back(' ');
  append_two_digits(out, legal.hour);
  out.push_back(':');
  append_two_digits(out, legal.minute);
  return out;
}

}  // namespace tavrolin::samplegen
