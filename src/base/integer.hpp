#pragma once

// Reading the integer fields of record dates and times, with the run's diagnostic on failure, and
// writing the two-digit fields of dates and file names.

#include <string>
#include <string_view>

namespace tavrolin {

// An ASCII digit, whatever the locale.
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// An optional sign and one or more ASCII digits, nothing else, within a 32-bit integer.
// Throws RunError `"<text>" is an invalid integer`.
int parse_integer(std::string_view text);

// Appends 0-99 as two digits, with a leading zero below 10, whatever the locale.
void append_two_digits(std::string& text, int value);

}  // namespace tavrolin
