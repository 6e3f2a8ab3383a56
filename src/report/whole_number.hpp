#pragma once

// Whole numbers of any magnitude, exact: the monthly figures add, compare and average the
// summary's values in whole tenths, and the summary shows every digit of a reading as large as a
// double holds (1e25 is 26 digits before the point), more than any machine integer.

#include <compare>
#include <string>
#include <string_view>

namespace tavrolin {

class WholeNumber {
 public:
  WholeNumber() = default;  // zero
  explicit WholeNumber(long long value);

  // The summary's "0.0" text (an optional "-", digits, ".", one digit) as a number of tenths:
  // "-12.3" is -123, and "-0.0" is zero.
  static WholeNumber of_tenths_text(std::string_view text);
  // The number as tenths with one decimal: -3 gives "-0.3", zero "0.0".
  std::string tenths_text() const;

  WholeNumber& operator+=(const WholeNumber& other);
  WholeNumber operator-() const;
  friend WholeNumber operator+(WholeNumber a, const WholeNumber& b) { return a += b; }
  friend WholeNumber operator-(WholeNumber a, const WholeNumber& b) { return a += -b; }

  // The quotient by a positive divisor below 10^17, rounded half away from zero.
  WholeNumber divided_rounded(unsigned long long divisor) const;

  friend std::strong_ordering operator<=>(const WholeNumber& a, const WholeNumber& b);
  friend bool operator==(const WholeNumber& a, const WholeNumber& b) = default;

 private:
  bool negative_ = false;  // never for zero
  // The magnitude's decimal digits '0'-'9', the units first, without zeros after the last
  // significant one: empty for zero. Ordinary readings fit the string's own room, with no
  // allocation.
  std::string digits_;
};

// The nearest double to a decimal text as the summary and the tables write it ("-12.3", a value of
// any magnitude in full), read without the locale: for the charts and the workbook, which draw
// and store doubles. 0 for a text that is no number.
double nearest_double(std::string_view decimal_text);

}  // namespace tavrolin
