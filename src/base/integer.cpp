#include "base/integer.hpp"

#include <charconv>
#include <string>

#include "base/run_error.hpp"

namespace tavrolin {

namespace {

[[noreturn]] void throw_invalid_integer(std::string_view text) {
  throw RunError(quoted(text, " is an invalid integer"));
}

}  // namespace

int parse_integer(std::string_view text) {
  const char* first = text.data();
  const char* const last = first + text.size();
  const bool negative = first != last && *first == '-';
  if (first != last && (*first == '+' || *first == '-')) ++first;
  if (first == last || *first == '+' || *first == '-') throw_invalid_integer(text);
  // Nine digits cannot overflow: the common two-digit fields need no range check.
  if (last - first <= 9) {
    int value = 0;
    for (const char* p = first; p != last; ++p) {
      const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (digit > 9) throw_invalid_integer(text);
      value = value * 10 + static_cast<int>(digit);
    }
    return negative ? -value : value;
  }
  // from_chars reads the sign itself, so a '-' goes back in front of the digits.
  int value = 0;
  const char* const digits = negative ? first - 1 : first;
  const auto [end, error] = std::from_chars(digits, last, value);
  if (error != std::errc{} || end != last) {
    throw_invalid_integer(text);
  }
  return value;
}

void append_two_digits(std::string& text, int value) {
  text += static_cast<char>('0' + value / 10);
  text += static_cast<char>('0' + value % 10);
}

}  // namespace tavrolin
