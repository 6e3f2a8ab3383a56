/*
 * Checks the three outcomes of read_station_value: a double, nullopt for the missing marker
 * "----", or a RunError that quotes the cell without its spaces. Fixed tables cover syntax, spaces
 * and control characters, then random texts are compared with std::from_chars and the table of
 * tenths with real divisions. The last tests repeat a few readings under locales whose decimal
 * point is a comma. Most number checks compare bits, so a result one rounding step away fails.
 */
#include "export/station_value.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <random>
#include <string>

#include "base/run_error.hpp"

namespace tavrolin {
namespace {

using namespace std::string_view_literals;

// The message of the error a cell raises, or "" when it reads.
std::string error_of(std::string_view cell) {
  try {
    read_station_value(cell);
  } catch (const RunError& error) {
    return error.diagnostic();
  }
  // A missing marker ends here too, so "" means only that nothing was thrown, not that the cell
  // held a number.
  return "";
}

// The correctly rounded double of a decimal text without a leading '+'.
double rounded(std::string_view text) {
  double value = 0.0;
  // from_chars ignores the locale and accepts a leading '-' but no '+'. On failure value stays 0.0
  // and the check below marks the test as failed.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(result.ec, std::errc{}) << text;
  return value;
}

TEST(StationValue, NumberSyntaxAccepted) {
  struct Case {
    std::string_view cell;
    double expected;
  };
  // Exponents are judged by the result: "1e-999" is too small for a double and reads as 0.0, and
  // "0e999" is zero whatever its exponent. Digits beyond double precision are rounded, as in
  // ".10000000000000000555", which gives 0.1.
  const Case cases[] = {
      {"12.5", 12.5},
      {"-3", -3.0},
      {"1013.2", 1013.2},
      {"+5", 5.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"007.5", 7.5},
      {"1.2E+3", 1200.0},
      {"1.2e3", 1200.0},
      {"25e-1", 2.5},
      {"-.25E1", -2.5},
      {"0", 0.0},
      {"1e22", 1e22},
      {"1e23", 1e23},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"0.1000000000000000055511151231257827", 0.1},
      {".10000000000000000555", 0.1},
      {"123456789012345678.e-3", 123456789012345.678},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      {"1e-999", 0.0},
      {"0e999", 0.0},
      {"1e-99999999999999999999", 0.0},  // an exponent past any integer type
      {"204.7", 204.7},                  // the last of the tenths looked up
      {"204.8", 204.8},
      {"204", 204.0},
      {"205", 205.0},
      {"1013.2", 1013.2},
  };
  for (const auto& [cell, expected] : cases) {
    const auto value = read_station_value(cell);
    ASSERT_TRUE(value.has_value()) << cell;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(expected)) << cell;
  }
}

TEST(StationValue, NegativeZeroKeepsItsSign) {
  for (const std::string_view cell : {"-0.0", "-0", "-1e-999", "-0e5"}) {
    const auto value = read_station_value(cell);
    ASSERT_TRUE(value.has_value()) << cell;
    EXPECT_EQ(*value, 0.0) << cell;
    // -0.0 == 0.0 holds, so the comparison above cannot see the sign; signbit can.
    EXPECT_TRUE(std::signbit(*value)) << cell;
  }
}

TEST(StationValue, NumberSyntaxRejectedWithTheCleanedText) {
  struct Case {
    std::string_view cell;
    std::string_view message;
  };
  // Spaces go before the message is built: "12.5 km" is quoted as "12.5km" and three spaces as "".
  // Too large a value, such as "1e999", is an error and not infinity. The sv suffix keeps the
  // bytes after a NUL, where a plain literal would end, and the last message is split so that "\0"
  // and "1" do not merge into one octal escape.
  const Case cases[] = {
      {"12,5", R"("12,5" is an invalid float)"},
      {"inf", R"("inf" is an invalid float)"},
      {"nan", R"("nan" is an invalid float)"},
      {"Infinity", R"("Infinity" is an invalid float)"},
      {"0x1p3", R"("0x1p3" is an invalid float)"},
      {"1e", R"("1e" is an invalid float)"},
      {"1e+", R"("1e+" is an invalid float)"},
      {"1ex", R"("1ex" is an invalid float)"},
      {"1e99999999999999999999", R"("1e99999999999999999999" is an invalid float)"},
      {"e5", R"("e5" is an invalid float)"},
      {".", R"("." is an invalid float)"},
      {"1.2.3", R"("1.2.3" is an invalid float)"},
      {"+-5", R"("+-5" is an invalid float)"},
      {"5-", R"("5-" is an invalid float)"},
      {"1e5.5", R"("1e5.5" is an invalid float)"},
      {"---", R"("---" is an invalid float)"},
      {"-", R"("-" is an invalid float)"},
      {"+", R"("+" is an invalid float)"},
      {"", R"("" is an invalid float)"},
      {"   ", R"("" is an invalid float)"},
      {"1e999", R"("1e999" is an invalid float)"},
      {"-1.8e308", R"("-1.8e308" is an invalid float)"},
      {"12.5 km", R"("12.5km" is an invalid float)"},
      // Every byte of the cell, a NUL included, goes into the message.
      {"-3\0.5"sv, "\"-3\0.5\" is an invalid float"sv},
      {" \0 1\0\xFF "sv,
       "\"\0"
       "1\0\xFF\" is an invalid float"sv},
  };
  for (const auto& [cell, message] : cases) EXPECT_EQ(error_of(cell), message) << cell;
}

TEST(StationValue, SpacesAreRemovedEverywhere) {
  struct Case {
    std::string_view cell;
    double expected;
  };
  const Case cases[] = {
      {" 87 ", 87.0},
      {"9 87.6", 987.6},
      {"- 1 2 . 5", -12.5},
      {"1 e 3", 1000.0},
      {std::string_view("  1  0  1  3  .  2  5  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 "
                        " 0  0  0  0  0"),
       1013.25},
  };
  for (const auto& [cell, expected] : cases) {
    const auto value = read_station_value(cell);
    ASSERT_TRUE(value.has_value()) << cell;
    EXPECT_EQ(*value, expected) << cell;
  }
}

// Tabs and line ends around the number do not stop it from being read, but unlike spaces they stay
// in the message. The literals with \xA0 are split because "\xA05" would be read as a single hex
// escape.
TEST(StationValue, ControlCharactersAtTheEndsAreIgnoredForTheNumberOnly) {
  EXPECT_EQ(read_station_value("\t12.5\t"), 12.5);
  EXPECT_EQ(read_station_value("\x01 -3\r\n"), -3.0);
  EXPECT_EQ(error_of("1\t2"), "\"1\t2\" is an invalid float");
  // Bytes above 127 are no control characters.
  EXPECT_EQ(error_of("\xA0"
                     "5"),
            "\"\xA0"
            "5\" is an invalid float");
  // The missing test sees the tab, the number reading finds no digits.
  EXPECT_EQ(error_of("\t----"), "\"\t----\" is an invalid float");
}

TEST(StationValue, MissingMarkerAndItsNearMisses) {
  for (const std::string_view cell : {"----", " - - - - ", "--  --"}) {
    EXPECT_EQ(read_station_value(cell), std::nullopt) << cell;
  }
  struct Case {
    std::string_view cell;
    std::string_view message;
  };
  // The marker is exactly four dashes once spaces are gone; three, five or any added character
  // make the cell an invalid number.
  const Case near_misses[] = {
      {"---", R"("---" is an invalid float)"},     {"-----", R"("-----" is an invalid float)"},
      {" - ", R"("-" is an invalid float)"},       {"--.--", R"("--.--" is an invalid float)"},
      {"----;", R"("----;" is an invalid float)"},
  };
  for (const auto& [cell, message] : near_misses) EXPECT_EQ(error_of(cell), message) << cell;
}

// Short decimals take a fast path; it must give exactly the correctly rounded double.
TEST(StationValue, RandomDecimalsMatchCorrectRounding) {
  // The fixed seed gives the same 5000 texts on every run, so a failure can be repeated.
  std::mt19937_64 random(20240315);
  auto digits = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  for (int i = 0; i < 5000; ++i) {
    // Each text has up to 7 digits, often a point with up to 11 more, and sometimes an exponent
    // from -30 to 30, which keeps every value well inside the range of a double.
    std::string text = random() % 3 == 0 ? "-" : "";
    text += digits(static_cast<int>(random() % 8));
    if (random() % 4 != 0) text += "." + digits(static_cast<int>(random() % 12));
    // Without a digit the text could be "", "-" or ".", which are errors. This must come before
    // the exponent is added, whose digits would hide the lack: "e5" is invalid too.
    if (text.find_first_of("0123456789") == std::string::npos) text += "7";
    if (random() % 5 == 0) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    const auto value = read_station_value(text);
    ASSERT_TRUE(value.has_value()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(rounded(text)))
        << text;
  }
}

// The tenths stand for a division: each must be the quotient the processor rounds at run time.
TEST(StationValue, EveryTenthLookedUpIsTheQuotientOfTheDivision) {
  volatile double ten = 10.0;  // divided while the test runs, not by the compiler
  for (std::size_t n = 0; n < detail::kTenthsCount; ++n) {
    // Entry n stands for n / 10, so entry 125 must have the very bits of 125 / 10 = 12.5.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(detail::kTenths[n]),
              std::bit_cast<std::uint64_t>(static_cast<double>(n) / ten))
        << n;
  }
}

// A numpunct whose decimal point is ','.
class CommaDecimalPoint : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
};

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // The new locale owns the facet and deletes it, so nothing here frees it. global() returns the
    // locale it replaces, kept for TearDown.
    saved_global_ = std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
  }
  // Both locales belong to the whole process; left changed, they would reach the tests that run
  // after this one.
  void TearDown() override {
    std::locale::global(saved_global_);
    std::setlocale(LC_ALL, "C");
  }

  // Shared by both locale tests. A reader that followed the locale would stop at the point in
  // "12.5" and accept "12,5".
  static void expect_point_readings() {
    EXPECT_EQ(read_station_value("12.5"), 12.5);
    EXPECT_EQ(read_station_value("-1013.25"), -1013.25);
    EXPECT_EQ(read_station_value("3.14159265358979323846"), 3.141592653589793);
    EXPECT_EQ(read_station_value("1.5e300"), 1.5e300);
    EXPECT_EQ(error_of("12,5"), R"("12,5" is an invalid float)");
  }

 private:
  std::locale saved_global_;
};

TEST_F(CommaLocale, GlobalCppLocaleChangesNoReading) {
  // Makes sure the comma is in force, without which the readings would prove nothing.
  ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
  expect_point_readings();
}

TEST_F(CommaLocale, CLocaleChangesNoReading) {
  const char* chosen = nullptr;
  for (const char* name : {"fr_FR.UTF-8", "de_DE.UTF-8", "fr_FR.utf8", "de_DE.utf8", "fr_FR",
                           "de_DE", "nl_NL.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8"}) {
    // Installed names differ between systems. setlocale returns null and changes nothing for an
    // unknown name, and the decimal point is checked because a locale that loads need not use a
    // comma.
    if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
      chosen = name;
      break;
    }
  }
  // Skipping leaves only the test body; TearDown still runs and restores the locales.
  if (chosen == nullptr) GTEST_SKIP() << "no C locale with a decimal comma is installed";
  expect_point_readings();
}

}  // namespace
}  // namespace tavrolin
