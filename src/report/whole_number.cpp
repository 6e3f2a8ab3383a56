/*
 * Does signed decimal arithmetic digit by digit, as on paper, so that no sum or average is limited
 * by a machine integer. The helpers work on bare magnitudes, units digit first, and the class
 * methods choose between adding and subtracting them and then settle the sign. Comparison relies
 * on one canonical form: each operation strips leading zeros and leaves zero with no digits and no
 * minus.
 */
#include "report/whole_number.hpp"

#include <algorithm>
#include <charconv>

namespace tavrolin {

namespace {

int digit_value(char digit) {
  return digit - '0';
}

char digit_char(unsigned long long value) {
  return static_cast<char>('0' + value);
}

// The digits run units first, so the number's leading zeros stand at the string's end; zero itself
// becomes empty.
void drop_leading_zeros(std::string& digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

std::strong_ordering compare_magnitudes(const std::string& a, const std::string& b) {
  // More digits means a larger number only because neither string carries leading zeros.
  if (a.size() != b.size()) return a.size() <=> b.size();
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] <=> b[i];
  }
  return std::strong_ordering::equal;
}

void add_magnitude(std::string& sum, const std::string& other) {
  if (sum.size() < other.size()) sum.resize(other.size(), '0');
  int carry = 0;
  for (std::size_t i = 0; i < sum.size(); ++i) {
    // Past the shorter number with nothing carried, the remaining digits already stand.
    if (i >= other.size() && carry == 0) return;
    const int digit = digit_value(sum[i]) + (i < other.size() ? digit_value(other[i]) : 0) + carry;
    sum[i] = digit_char(static_cast<unsigned long long>(digit % 10));
    carry = digit / 10;
  }
  // 99 + 1 turns "99" into "00" with a carry left over, and becomes "001", which is 100.
  if (carry != 0) sum += '1';
}

// `larger` less `smaller`, whose magnitude is no greater.
void subtract_magnitude(std::string& larger, const std::string& smaller) {
  // The borrow left after the top digit is dropped, hence the need for `larger` to be no smaller.
  // 1000 - 1 turns "0001" into "9990", then "999".
  int borrow = 0;
  for (std::size_t i = 0; i < larger.size(); ++i) {
    if (i >= smaller.size() && borrow == 0) break;
    int digit =
        digit_value(larger[i]) - (i < smaller.size() ? digit_value(smaller[i]) : 0) - borrow;
    borrow = digit < 0 ? 1 : 0;
    if (digit < 0) digit += 10;
    larger[i] = digit_char(static_cast<unsigned long long>(digit));
  }
  drop_leading_zeros(larger);
}

}  // namespace

WholeNumber::WholeNumber(long long value) : negative_(value < 0) {
  // Negated as unsigned, since the lowest long long has no positive counterpart.
  auto magnitude = value < 0 ? 0 - static_cast<unsigned long long>(value)
                             : static_cast<unsigned long long>(value);
  for (; magnitude != 0; magnitude /= 10) digits_ += digit_char(magnitude % 10);
}

// The point is skipped, not interpreted, so the text must have exactly one decimal: "12" would
// give 12 tenths.
WholeNumber WholeNumber::of_tenths_text(std::string_view text) {
  WholeNumber number;
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  number.digits_.reserve(text.size());
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    if (*it != '.') number.digits_ += *it;
  }
  drop_leading_zeros(number.digits_);
  number.negative_ = negative && !number.digits_.empty();
  return number;
}

std::string WholeNumber::tenths_text() const {
  std::string text = negative_ ? "-" : "";
  text.reserve(digits_.size() + 3);
  if (digits_.size() < 2) {
    text += '0';
  } else {
    text.append(digits_.rbegin(), digits_.rend() - 1);
  }
  text += '.';
  text += digits_.empty() ? '0' : digits_.front();
  return text;
}

WholeNumber& WholeNumber::operator+=(const WholeNumber& other) {
  if (negative_ == other.negative_) {
    add_magnitude(digits_, other.digits_);
    return *this;
  }
  if (compare_magnitudes(digits_, other.digits_) >= 0) {
    subtract_magnitude(digits_, other.digits_);
  } else {
    // Subtraction overwrites its larger operand, here the const `other`, so it works on a copy: 3
    // + -5 takes 3 from 5 and keeps the minus.
    std::string difference = other.digits_;
    subtract_magnitude(difference, digits_);
    digits_ = std::move(difference);
    negative_ = other.negative_;
  }
  if (digits_.empty()) negative_ = false;
  return *this;
}

WholeNumber WholeNumber::operator-() const {
  WholeNumber negated = *this;
  negated.negative_ = !negative_ && !digits_.empty();
  return negated;
}

WholeNumber WholeNumber::divided_rounded(unsigned long long divisor) const {
  WholeNumber quotient;
  quotient.digits_.resize(digits_.size());
  unsigned long long remainder = 0;
  for (std::size_t i = digits_.size(); i-- > 0;) {
    // The remainder is below the divisor before this step, so each quotient digit is at most 9.
    // For -25 by 10 the digits give 2, remainder 5, which rounds to -3.
    remainder = remainder * 10 + static_cast<unsigned long long>(digit_value(digits_[i]));
    quotient.digits_[i] = digit_char(remainder / divisor);
    remainder %= divisor;
  }
  drop_leading_zeros(quotient.digits_);
  // Half or more of the divisor left over rounds the magnitude up.
  if (2 * remainder >= divisor) add_magnitude(quotient.digits_, "1");
  quotient.negative_ = negative_ && !quotient.digits_.empty();
  return quotient;
}

std::strong_ordering operator<=>(const WholeNumber& a, const WholeNumber& b) {
  if (a.negative_ != b.negative_)
    return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
  const std::strong_ordering magnitudes = compare_magnitudes(a.digits_, b.digits_);
  // Between two negatives the larger magnitude is the lesser number, so the order is reversed.
  return a.negative_ ? 0 <=> magnitudes : magnitudes;
}

double nearest_double(std::string_view decimal_text) {
  // from_chars leaves this 0 untouched when it fails.
  double value = 0;
  // from_chars reads the "." whatever the locale.
  std::from_chars(decimal_text.data(), decimal_text.data() + decimal_text.size(), value);
  return value;
}

}  // namespace tavrolin
