/*
 * Takes a date-time apart by fixed positions and judges it in two degrees. The strict reading
 * gives nothing for any departure from the layout or the calendar, while require_calendar_stamp
 * throws only when the fields are numbers that make no real date or time. Both read fields through
 * digits_of, whose -1 marks a field that is no number.
 */
#include "base/record_time.hpp"

#include "base/integer.hpp"
#include "base/run_error.hpp"

namespace tavrolin {

namespace {

// The unsigned decimal number of a field that is all digits, or -1.
int digits_of(std::string_view text, TextField field) {
  const std::string_view digits = field_of(text, field);
  // A field cut short by the end of the text is refused here, so \"5\" never passes for a
  // two-digit day.
  if (digits.size() != field.length) return -1;
  int value = 0;
  for (const char c : digits) {
    if (!is_digit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool separator_at(std::string_view text, TextField after, char separator) {
  const std::size_t at = after.first + after.length;
  return at < text.size() && text[at] == separator;
}

}  // namespace

std::optional<CivilDateTime> read_date_time(std::string_view text) {
  // Only two lengths are possible, 16 characters without seconds or 19 with them, so trailing text
  // is refused.
  const bool with_seconds = text.size() == kSecondField.first + kSecondField.length;
  if (text.size() != kDateTimeField.length && !with_seconds) return std::nullopt;
  if (!separator_at(text, kDayField, '/') || !separator_at(text, kMonthField, '/') ||
      !separator_at(text, kYearField, ' ') || !separator_at(text, kHourField, ':') ||
      (with_seconds && !separator_at(text, kMinuteField, ':'))) {
    return std::nullopt;
  }
  // A field that is not all digits arrives as -1, which lies outside each range is_valid tests, so
  // it needs no check of its own.
  const CivilDateTime t{
      digits_of(text, kYearField),   digits_of(text, kMonthField),
      digits_of(text, kDayField),    digits_of(text, kHourField),
      digits_of(text, kMinuteField), with_seconds ? digits_of(text, kSecondField) : 0};
  if (!is_valid(t)) return std::nullopt;
  return t;
}

std::optional<std::int64_t> seconds_since_1970(std::string_view text) {
  const auto t = read_date_time(text);
  if (!t) return std::nullopt;
  return seconds_since_1970(*t);
}

void require_calendar_stamp(std::string_view stamp) {
  // The clock members stay 0, a valid time, so is_valid judges the date alone.
  const CivilDateTime day{digits_of(stamp, kYearField), digits_of(stamp, kMonthField),
                          digits_of(stamp, kDayField)};
  if (day.year < 0 || day.month < 0 || day.day < 0) return;
  if (!is_valid(day)) throw RunError(quoted(field_of(stamp, kDateField), " is not a valid date"));
  const int hour = digits_of(stamp, kHourField);
  const int minute = digits_of(stamp, kMinuteField);
  // \"24:00\" throws, while \"2x:00\" passes because its hour is no number.
  if (hour >= 0 && minute >= 0 && !is_time_of_day(hour, minute)) {
    throw RunError(quoted(field_of(stamp, kDateTimeField), " is not a valid date and time"));
  }
}

std::string date_text(int day, int month, int year) {
  std::string text;
  append_two_digits(text, day);
  text += '/';
  append_two_digits(text, month);
  text += '/';
  text += std::to_string(year);
  return text;
}

}  // namespace tavrolin
