#pragma once

// The layout "dd/mm/yyyy hh:nn" of a record's first cell, the one place that knows where each
// field stands: the reader, the legal-time offset, the walk's date-times and the run's messages
// all take the date and time apart, or put them together, through it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/calendar.hpp"

namespace tavrolin {

// Where a field stands in "dd/mm/yyyy hh:nn:ss" (seconds only in a date-time built by the walk).
struct TextField {
  std::size_t first = 0;
  std::size_t length = 0;
};
inline constexpr TextField kDateTimeField{0, 16};  // "dd/mm/yyyy hh:nn"
inline constexpr TextField kDateField{0, 10};      // "dd/mm/yyyy"
inline constexpr TextField kTimeField{11, 5};      // "hh:nn"
inline constexpr TextField kDayField{0, 2};
inline constexpr TextField kMonthField{3, 2};
inline constexpr TextField kYearField{6, 4};
inline constexpr TextField kHourField{11, 2};
inline constexpr TextField kMinuteField{14, 2};
inline constexpr TextField kSecondField{17, 2};

// The field's characters of `text`, taken by position and unchecked: fewer when the text ends
// inside the field, none when it ends before it.
constexpr std::string_view field_of(std::string_view text, TextField field) {
  if (field.first >= text.size()) return {};
  return text.substr(field.first, field.length);
}

// "dd/mm/yyyy hh:nn" or "dd/mm/yyyy hh:nn:ss" read strictly: every field all digits, every
// separator in place, a real calendar date and time of years 0001 to 9999. nullopt otherwise.
std::optional<CivilDateTime> read_date_time(std::string_view text);

// Whole seconds from 01/01/1970 00:00 to such a date-time, both taken as written (no time zone
// on either side); nullopt when read_date_time refuses the text.
std::optional<std::int64_t> seconds_since_1970(std::string_view text);

// The first cell of a record that does not read as a real date and time: a date whose day, month
// and year are digits must be a calendar date, and a time whose hour and minute are digits with it
// a time of day. A field that is no number is left to the reading that parses it, with its own
// message, and an empty cell passes. Called only for the stamps that StampReader finds not real,
// so that a sound record costs nothing more. Throws RunError `"<date>" is not a valid date` or
// `"<date and time>" is not a valid date and time`, unlocated.
void require_calendar_stamp(std::string_view stamp);

// The date "dd/mm/yyyy" of a day, the year written as it is.
std::string date_text(int day, int month, int year);

}  // namespace tavrolin
