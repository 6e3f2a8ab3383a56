#pragma once

// A station cell read as a reading: spaces removed, the missing marker "----", and otherwise a
// decimal number with "." as its point, read without the locale.

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrolin {

// A station cell that holds this, once its spaces are removed, is a missing reading.
inline constexpr std::string_view kMissingMarker = "----";

// Reads one station cell: every space removed, then "----" is a missing reading (nullopt), and
// anything else must be a decimal number with '.' as the only decimal point (optional sign,
// digits, optional exponent; characters below code 33 ignored at both ends). No locale plays a
// part. Throws RunError `"<cleaned text>" is an invalid float`.
std::optional<double> read_station_value(std::string_view cell);

namespace detail {

// Every power of ten that a double holds exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The sign bit set by arithmetic: a branch on the sign of readings around zero, as winter
// temperatures are, is mispredicted every other cell.
inline double with_sign(double magnitude, bool negative) noexcept {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                               static_cast<std::uint64_t>(negative) << 63);
}

// n / 10 for every n below kTenthsCount, as the division rounds it: worked out by the compiler,
// which rounds as the processor does. Most readings are whole or have one decimal, and a load
// from here costs less than a division, whose unit takes a new one only every few cycles. Up to
// 204.7, for the temperatures, humidities, gusts and rain: a table that held the pressures too
// gained nothing measured and took a tenth of a MiB more.
inline constexpr std::size_t kTenthsCount = 2048;
constexpr std::array<double, kTenthsCount> make_tenths() {
  std::array<double, kTenthsCount> tenths{};
  for (std::size_t n = 0; n < kTenthsCount; ++n) tenths[n] = static_cast<double>(n) / 10.0;
  return tenths;
}
inline constexpr std::array<double, kTenthsCount> kTenths = make_tenths();

// mantissa / 10^fraction_digits, rounded once; the mantissa is below 2^53.
inline double exact_quotient(std::uint64_t mantissa, std::size_t fraction_digits) noexcept {
  // A whole number n is 10 n tenths, exactly.
  const std::uint64_t tenths = fraction_digits == 0 ? mantissa * 10 : mantissa;
  if (fraction_digits <= 1 && tenths < kTenthsCount) return kTenths[tenths];
  return static_cast<double>(mantissa) / kExactPowersOfTen[fraction_digits];
}

// The usual reading at the start of [p, end): a sign, at most 15 digits around an optional
// point. The digits make an exact integer below 2^53 and the divisor an exact power of ten, so
// one division rounds correctly. `stop` is left at the first character after the number; false
// when there is no such number, and the general path then reads the cell.
inline bool read_short_decimal(const char* p, const char* const end, double& value,
                               const char*& stop) noexcept {
  if constexpr (FLT_EVAL_METHOD != 0) return false;  // excess precision would round twice
  if (p == end) return false;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* const digits_begin = p;
  std::uint64_t mantissa = 0;
  unsigned digit = 0;
  for (; p != end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p) {
    mantissa = mantissa * 10 + digit;
  }
  std::size_t digits = static_cast<std::size_t>(p - digits_begin);
  std::size_t fraction_digits = 0;
  if (p != end && *p == '.') {
    const char* const fraction_begin = ++p;
    for (; p != end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p) {
      mantissa = mantissa * 10 + digit;
    }
    fraction_digits = static_cast<std::size_t>(p - fraction_begin);
    digits += fraction_digits;
  }
  if (digits == 0 || digits > 15) return false;
  value = with_sign(exact_quotient(mantissa, fraction_digits), negative);
  stop = p;
  return true;
}

// The same for a cell that a ';' is known to follow, at which every step stops at the latest: no
// step asks where the text ends, and the sign is taken without a branch (readings around zero
// flip it from one record to the next). A '+' is left to read_short_decimal. False unless the
// number fills the cell.
inline bool read_terminated_decimal(const char* p, double& value) noexcept {
  if constexpr (FLT_EVAL_METHOD != 0) return false;
  const bool negative = *p == '-';
  p += static_cast<int>(negative);
  const char* const digits_begin = p;
  std::uint64_t mantissa = 0;
  unsigned digit = 0;
  for (; (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p) {
    mantissa = mantissa * 10 + digit;
  }
  std::size_t digits = static_cast<std::size_t>(p - digits_begin);
  std::size_t fraction_digits = 0;
  if (*p == '.') {
    // One decimal, the usual reading, without a second loop. Each byte looked at is no later
    // than the ';'.
    const unsigned tenth = static_cast<unsigned char>(p[1]) - unsigned{'0'};
    if (tenth <= 9 && p[2] == ';' && digits < 15) {
      value = with_sign(exact_quotient(mantissa * 10 + tenth, 1), negative);
      return true;
    }
    const char* const fraction_begin = ++p;
    for (; (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p) {
      mantissa = mantissa * 10 + digit;
    }
    fraction_digits = static_cast<std::size_t>(p - fraction_begin);
    digits += fraction_digits;
  }
  // One test for none and for too many: none wraps round.
  if (*p != ';' || digits - 1 >= 15) return false;
  value = with_sign(exact_quotient(mantissa, fraction_digits), negative);
  return true;
}

// The same for a whole text.
inline bool read_short_decimal(std::string_view text, double& value) noexcept {
  const char* const end = text.data() + text.size();
  const char* stop = nullptr;
  return read_short_decimal(text.data(), end, value, stop) && stop == end;
}

// Any other cell: spaces, characters to trim, an exponent, long digits, the missing marker
// (NaN), a bad cell (throws).
double read_unusual_cell(std::string_view cell);

}  // namespace detail

// Inline, and built from plain doubles only, so that the usual cell's reading stays in a
// register in the caller: a std::optional made in another unit, or merged from two, goes
// through memory and is read back at once, a stall on every cell.
inline std::optional<double> read_station_value(std::string_view cell) {
  double value = 0.0;
  if (detail::read_short_decimal(cell, value)) return value;
  value = detail::read_unusual_cell(cell);
  if (std::isnan(value)) return std::nullopt;
  return value;
}

}  // namespace tavrolin
