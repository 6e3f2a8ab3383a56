/*
 * Parses a fixed-width date and time by position, checking length and separators before digits,
 * and leaves the calendar check to is_valid.
 */
#include "extremes/date_time.hpp"

#include "base/calendar.hpp"

namespace tavrolin {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The unsigned decimal number at text[first, first + count), or -1 when a character is no digit.
int digits_at(std::string_view text, std::size_t first, std::size_t count) {
  int value = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    if (!is_digit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> seconds_since_1970(std::string_view text) {
  // Must come first: the indexing below is unchecked and relies on these lengths.
  if (text.size() != 16 && text.size() != 19) return std::nullopt;
  if (text[2] != '/' || text[5] != '/' || text[10] != ' ' || text[13] != ':') return std::nullopt;
  if (text.size() == 19 && text[16] != ':') return std::nullopt;
  const int day = digits_at(text, 0, 2);
  const int month = digits_at(text, 3, 2);
  const int year = digits_at(text, 6, 4);
  const int hour = digits_at(text, 11, 2);
  const int minute = digits_at(text, 14, 2);
  const int second = text.size() == 19 ? digits_at(text, 17, 2) : 0;
  // A field with a non-digit arrives here as -1, so it is refused together with impossible dates.
  const CivilDateTime t{year, month, day, hour, minute, second};
  if (!is_valid(t)) return std::nullopt;
  // Calls the overload for CivilDateTime, not this function again.
  return seconds_since_1970(t);
}

}  // namespace tavrolin
