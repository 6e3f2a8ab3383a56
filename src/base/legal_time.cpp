/*
 * Works out how far legal time is ahead of UTC, by two rules that part only on the days the clocks
 * change: one offset for the whole day, or a switch at the hour itself. Both start from the year's
 * two last Sundays, found by day-count arithmetic and compared as plain day numbers. A caller
 * holding a stamp's text gets the whole-day offset and the day number from one parse, and can then
 * refine the offset by the stamp's hour on a change day.
 */
#include "base/legal_time.hpp"

#include <string>

#include "base/calendar.hpp"
#include "base/integer.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"

namespace tavrolin {

namespace {

constexpr int kMarch = 3;
constexpr int kOctober = 10;

bool winter_by_month(int month) {
  return month <= kMarch || month >= 11;
}

// March and October have 31 days.
std::int64_t last_sunday(int year, int month) {
  // Sunday is weekday 0, so taking the 31st's weekday off its day number lands on the last Sunday:
  // 31 October 2024 is a Thursday, 4, which gives the 27th.
  return days_from_civil(year, month, 31) - weekday_of(year, month, 31);
}

}  // namespace

ClockChanges clock_changes(int year) {
  return {last_sunday(year, kMarch), last_sunday(year, kOctober)};
}

ClockChange clock_change_on(std::int64_t day) {
  const CivilDateTime date = civil_from_days(day);
  if (date.month != kMarch && date.month != kOctober) return ClockChange::None;
  const ClockChanges changes = clock_changes(date.year);
  if (day == changes.forward) return ClockChange::Forward;
  if (day == changes.back) return ClockChange::Back;
  return ClockChange::None;
}

int clock_offset_at(UtcMinutes t) {
  const ClockChanges changes = clock_changes(civil_from_days(day_of(t)).year);
  // The interval is half open: 01:00 UTC itself is already summer time in March and already winter
  // time in October.
  const bool summer = t >= utc_midnight(changes.forward) + kClockChangeUtc &&
                      t < utc_midnight(changes.back) + kClockChangeUtc;
  return summer ? kSummerOffset : kWinterOffset;
}

int stamp_offset(ClockChange change, int hour, bool repeated_hour_begun, int day_offset) {
  switch (change) {
    case ClockChange::Forward:
      // Hour 2, which the clock skips that night, counts as summer time if a stamp carries it.
      return hour < kClockChangeLegalHour ? kWinterOffset : kSummerOffset;
    case ClockChange::Back:
      return hour < kClockChangeLegalHour || (hour == kClockChangeLegalHour && !repeated_hour_begun)
                 ? kSummerOffset
                 : kWinterOffset;
    case ClockChange::None:
      break;
  }
  return day_offset;
}

int whole_day_offset(std::int64_t day) {
  const ClockChanges changes = clock_changes(civil_from_days(day).year);
  return day >= changes.forward && day < changes.back ? kSummerOffset : kWinterOffset;
}

int HiverEteDate(std::string_view date) {
  return legal_date(date).offset;
}

LegalDate legal_date(std::string_view date) {
  const int day = parse_integer(field_of(date, kDayField));
  const int month = parse_integer(field_of(date, kMonthField));
  const int year = parse_integer(field_of(date, kYearField));
  // Refused before the calendar arithmetic below, which needs a month of 1 to 12.
  if (month < 1 || month > 12) {
    throw RunError('"' + std::string(field_of(date, kDateField)) + "\" is not a valid date");
  }
  // The day counts on from the month's start: a day past the 31st of March is after its change.
  const std::int64_t days = days_from_civil(year, month, day);
  bool winter = winter_by_month(month);
  if (month == kMarch && days >= clock_changes(year).forward) winter = false;
  if (month == kOctober && days >= clock_changes(year).back) winter = true;
  return {winter ? kWinterOffset : kSummerOffset, days};
}

}  // namespace tavrolin
