#include "summary/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tavrolin {
namespace {

struct FormatCase {
  double value;
  std::string text;
};

TEST(FormatValue, WritesOneDecimalRoundedByTheSecondDecimalOfSixteenDigits) {
  const std::vector<FormatCase> cases = {
      // The reference table.
      {9999, "9999.0"},
      {52, "52.0"},
      {0, "0.0"},
      {0.8, "0.8"},
      {12.34, "12.3"},
      {0.15, "0.2"},
      {2.25, "2.3"},
      {-0.15, "-0.2"},
      {-0.04, "-0.0"},
      {-0.05, "-0.1"},
      {-12.35, "-12.4"},
      {100, "100.0"},
      {1013.25, "1013.3"},
      {10000, "10000.0"},
      // Halves go up in magnitude, carrying through the integer part.
      {0.05, "0.1"},
      {0.95, "1.0"},
      {9.96, "10.0"},
      {99.95, "100.0"},
      {999.96, "1000.0"},
      {-999.95, "-1000.0"},
      {99999.99, "100000.0"},
      // Only the second decimal counts: 0.149 is not first rounded to 0.15.
      {0.149, "0.1"},
      {0.1499999, "0.1"},
      {2.04, "2.0"},
      {2.05, "2.1"},
      {-2.449, "-2.4"},
      // Zero of either sign, and negatives that round to zero.
      {-0.0, "0.0"},
      {1e-7, "0.0"},
      {-1e-7, "-0.0"},
      {-0.049, "-0.0"},
      {0.04, "0.0"},
      // The sixteen-digit form decides: 0.04999999999999999 keeps its last 9 at 16 digits, while
      // the double just below 0.05 becomes 0.05000000000000000 there.
      {0.04999999999999999, "0.0"},
      {std::nextafter(0.05, 0.0), "0.1"},
      // The double nearest 9.95 lies below it and stays 9.949999999999999 at sixteen digits.
      {9.95, "9.9"},
      {std::nextafter(2.25, 0.0), "2.3"},
      {-std::nextafter(0.05, 0.0), "-0.1"},
      // All the digits of the integer part, never an exponent.
      {1e20, "100000000000000000000.0"},
      {-1.5e17, "-150000000000000000.0"},
      {123456789012.345, "123456789012.3"},
      // 1000000000000000.25 has no decimals left at sixteen digits.
      {1e15 + 0.25, "1000000000000000.0"},
      {1e-300, "0.0"},
      // The double nearest a number of tenths is that number, whether its sixteen digits lie
      // above it or just below it (8.199999999999999).
      {8.2, "8.2"},
      {-8.2, "-8.2"},
      {64.1, "64.1"},
      {9999.8, "9999.8"},
      {-0.3, "-0.3"},
      {1013.2, "1013.2"},
      {99999999999.9, "99999999999.9"},
      {std::nextafter(8.2, 9.0), "8.2"},
      {std::nextafter(8.2, 0.0), "8.2"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(format_value(c.value), c.text) << "value " << c.value;
  }
}

TEST(FormatValue, WritesEveryDigitOfTheLargestDouble) {
  const std::string text = format_value(1.7976931348623157e308);
  EXPECT_EQ(text.size(), 309u + 2u);
  EXPECT_EQ(text.substr(0, 16), "1797693134862316");
  EXPECT_EQ(text.substr(16), std::string(309 - 16, '0') + ".0");
}

// No reading is infinite or NaN, but a formatter that met one must not print digits for it.
TEST(FormatValue, NamesValuesThatAreNoNumber) {
  EXPECT_EQ(format_value(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(format_value(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(format_value(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(ComplChamp, PadsToSixCharactersByLength) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "      "},       {"7", "   7  "},        {"12", "  12  "},       {"0.8", " 0.8  "},
      {"12.3", " 12.3 "},   {"-12.4", " -12.4"},    {"07:45", " 07:45"},    {"1013.2", "1013.2"},
      {"9999.0", "9999.0"}, {"10000.0", "10000.0"}, {"-1000.0", "-1000.0"},
  };
  for (const auto& [text, cell] : cases) {
    EXPECT_EQ(ComplChamp(text), cell) << "text [" << text << "]";
  }
}

TEST(ComplChamp, CountsBytesNotCharacters) {
  // "é" is two bytes in UTF-8: the three-byte text gets the padding of length 3.
  EXPECT_EQ(ComplChamp("\xC3\xA9x"), " \xC3\xA9x  ");
}

}  // namespace
}  // namespace tavrolin
