#include "export/station_value.hpp"

#include <array>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "base/integer.hpp"
#include "base/run_error.hpp"

namespace tavrolin {
namespace {

// What the syntax scan learnt about a decimal number: enough for the exact fast path and for
// telling an overflow from an underflow when the full conversion reports a range error.
struct DecimalScan {
  bool negative = false;
  std::uint64_t mantissa = 0;            // significant digits, exact while digit_count <= 19
  std::int64_t digit_count = 0;          // significant digits (leading zeros not counted)
  std::int64_t exponent10 = 0;           // value = mantissa * 10^exponent10
  const char* unsigned_begin = nullptr;  // the text after the sign, as the full conversion takes it
};

constexpr std::int64_t kExponentClamp = 1'000'000'000;

// Accumulates a run of digits; leading zeros of the whole number are not significant.
const char* scan_digits(const char* p, const char* end, DecimalScan& scan, std::int64_t& count) {
  for (; p != end && is_digit(*p); ++p, ++count) {
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    if (scan.digit_count == 0 && digit == 0) continue;
    if (scan.digit_count < 19) scan.mantissa = scan.mantissa * 10 + digit;
    ++scan.digit_count;
  }
  return p;
}

// Optional sign, digits with '.' (at least one digit on either side), optional exponent with at
// least one digit; the whole text must be used.
bool scan_decimal(std::string_view text, DecimalScan& scan) {
  const char* p = text.data();
  const char* const end = p + text.size();
  if (p != end && (*p == '+' || *p == '-')) {
    scan.negative = *p == '-';
    ++p;
  }
  scan.unsigned_begin = p;
  std::int64_t integer_digits = 0;
  std::int64_t fraction_digits = 0;
  p = scan_digits(p, end, scan, integer_digits);
  if (p != end && *p == '.') p = scan_digits(p + 1, end, scan, fraction_digits);
  if (integer_digits + fraction_digits == 0) return false;
  std::int64_t exponent = 0;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative_exponent = false;
    if (p != end && (*p == '+' || *p == '-')) {
      negative_exponent = *p == '-';
      ++p;
    }
    if (p == end || !is_digit(*p)) return false;
    for (; p != end && is_digit(*p); ++p) {
      if (exponent < kExponentClamp) exponent = exponent * 10 + (*p - '0');
    }
    if (negative_exponent) exponent = -exponent;
  }
  if (p != end) return false;
  scan.exponent10 = exponent - fraction_digits;
  return true;
}

// A mantissa below 2^53 and a power of ten up to 1e22 are both exact doubles, so one IEEE
// multiplication or division rounds correctly. Excess precision would round twice.
bool convert_exactly(const DecimalScan& scan, double& value) {
  if constexpr (FLT_EVAL_METHOD != 0) return false;
  if (scan.digit_count > 15) return false;
  if (scan.mantissa == 0) {
    value = 0.0;
    return true;
  }
  if (scan.exponent10 < -22 || scan.exponent10 > 22) return false;
  const auto mantissa = static_cast<double>(scan.mantissa);
  value = scan.exponent10 >= 0 ? mantissa * detail::kExactPowersOfTen[scan.exponent10]
                               : mantissa / detail::kExactPowersOfTen[-scan.exponent10];
  return true;
}

// Correct rounding for everything else; a result too small for a double is zero, one too large
// is no number.
bool convert_fully(const DecimalScan& scan, std::string_view text, double& value) {
  const char* const end = text.data() + text.size();
  const auto [ptr, error] =
      std::from_chars(scan.unsigned_begin, end, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    const std::int64_t leading_power = scan.exponent10 + scan.digit_count - 1;
    if (leading_power >= 0) return false;
    value = 0.0;
    return true;
  }
  return error == std::errc{} && ptr == end;
}

bool parse_decimal(std::string_view text, double& value) {
  if (detail::read_short_decimal(text, value)) return true;
  DecimalScan scan;
  if (!scan_decimal(text, scan)) return false;
  if (!convert_exactly(scan, value) && !convert_fully(scan, text, value)) return false;
  if (scan.negative) value = -value;
  return true;
}

bool is_blank(char c) {
  return static_cast<unsigned char>(c) < 33;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The cell without its spaces: the cell itself when it has none, else a copy in `small` when it
// fits, else in `large`.
std::string_view remove_spaces(std::string_view cell, std::array<char, 64>& small,
                               std::string& large) {
  if (cell.find(' ') == std::string_view::npos) return cell;
  char* out = small.data();
  if (cell.size() > small.size()) {
    large.resize(cell.size());
    out = large.data();
  }
  std::size_t length = 0;
  for (const char c : cell) {
    if (c != ' ') out[length++] = c;
  }
  return {out, length};
}

}  // namespace

namespace detail {

double read_unusual_cell(std::string_view cell) {
  std::array<char, 64> small;
  std::string large;
  const std::string_view cleaned = remove_spaces(cell, small, large);
  if (cleaned == kMissingMarker) return std::numeric_limits<double>::quiet_NaN();
  double value = 0.0;
  if (parse_decimal(trim_blanks(cleaned), value)) return value;
  throw RunError(quoted(cleaned, " is an invalid float"));
}

}  // namespace detail

}  // namespace tavrolin
