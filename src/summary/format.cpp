#include "summary/format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>

namespace tavrolin {

namespace {

constexpr int kSignificantDigits = 16;

// The value to 16 significant digits: the digits without the point, and the power of ten of the
// first one.
struct DecimalForm {
  std::string digits;
  int exponent = 0;
};

DecimalForm to_decimal_form(double magnitude) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                          std::chars_format::scientific, kSignificantDigits - 1);
  (void)error;  // 64 characters hold any double in this form
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  // text is "d.ddddddddddddddde[+-]xx"
  const std::size_t e = text.find('e');
  DecimalForm form;
  form.digits.reserve(kSignificantDigits);
  for (char c : text.substr(0, e)) {
    if (c != '.') form.digits += c;
  }
  std::string_view exponent_text = text.substr(e + 1);
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), form.exponent);
  return form;
}

// Digit `index` of the decimal form counted from its first significant digit; the positions
// before it and after the sixteenth are zeros.
char digit_at(const DecimalForm& form, long index) {
  if (index < 0 || index >= static_cast<long>(form.digits.size())) return '0';
  return form.digits[static_cast<std::size_t>(index)];
}

// Adds one unit to the last digit of a digit string, carrying to the left.
void increment_digits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

// Below this magnitude a unit of the sixteenth significant digit is far less than a hundredth.
constexpr double kTenthsLimit = 1e11;

// The text of a whole number of tenths: -3 gives "-0.3".
std::string tenths_text(long long tenths) {
  const unsigned long long magnitude =
      tenths < 0 ? 0 - static_cast<unsigned long long>(tenths) : tenths;
  std::string text = tenths < 0 ? "-" : "";
  text += std::to_string(magnitude / 10);
  text += '.';
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

}  // namespace

std::string format_value(double value) {
  if (value == 0.0) return "0.0";
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  // A reading of one decimal is the double nearest a whole number of tenths, and gives that
  // number, found without writing sixteen digits, which costs the most here: those digits lie
  // within a unit of the last of them from it, so they are it followed by zeros, or just below
  // it, 9 in the hundredths, which rounds up to it again.
  if (std::fabs(value) < kTenthsLimit) {
    const long long tenths = std::llround(value * 10);
    if (static_cast<double>(tenths) / 10 == value) return tenths_text(tenths);
  }

  const DecimalForm form = to_decimal_form(std::fabs(value));
  // Digits before the point; zero or less for a magnitude below one.
  const long integer_digits = static_cast<long>(form.exponent) + 1;

  // The integer part and the tenths as one digit string, the tenths last.
  std::string tenths;
  if (integer_digits > 0) {
    for (long i = 0; i < integer_digits; ++i) tenths += digit_at(form, i);
  } else {
    tenths += '0';
  }
  tenths += digit_at(form, integer_digits);
  if (digit_at(form, integer_digits + 1) >= '5') increment_digits(tenths);

  std::string text;
  text.reserve(tenths.size() + 2);
  if (value < 0) text += '-';
  text.append(tenths, 0, tenths.size() - 1);
  text += '.';
  text += tenths.back();
  return text;
}

std::string ComplChamp(std::string_view text) {
  // Spaces before and after the text, by its length.
  static constexpr std::pair<std::size_t, std::size_t> kPadding[] = {{6, 0}, {3, 2}, {2, 2},
                                                                     {1, 2}, {1, 1}, {1, 0}};
  if (text.size() >= std::size(kPadding)) return std::string(text);
  const auto [before, after] = kPadding[text.size()];
  std::string cell(before, ' ');
  cell.append(text);
  cell.append(after, ' ');
  return cell;
}

}  // namespace tavrolin
