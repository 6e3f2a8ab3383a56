/*
 * Checks exact arithmetic and ordering on numbers counted in tenths, so that 12.3 is 123,
 * including values too large for a 64-bit integer. The sums and quotients go through text both
 * ways: tenths() reads the operands and tenths_text() writes the result, so an error in either
 * conversion shows up there as well.
 */
#include "report/whole_number.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrolin {
namespace {

WholeNumber tenths(const std::string& text) {
  return WholeNumber::of_tenths_text(text);
}

// 10^25 in tenths, and its neighbours: far beyond a machine integer.
const std::string kHuge = "10000000000000000000000000.0";
const std::string kJustBelowHuge = "9999999999999999999999999.9";

TEST(WholeNumber, ReadsAndWritesTheSummarysTextAsItIs) {
  for (const std::string& text : std::vector<std::string>{
           "0.0", "0.3", "-0.3", "12.3", "-1013.2", "100.0", kHuge, "-" + kHuge, kJustBelowHuge}) {
    EXPECT_EQ(tenths(text).tenths_text(), text);
  }
  EXPECT_EQ(tenths("-0.0"), WholeNumber());  // shown below zero, yet zero
  EXPECT_EQ(tenths("-0.0").tenths_text(), "0.0");
  EXPECT_EQ(tenths("-12.3"), WholeNumber(-123));
  // The lowest 64-bit value, written as a subtraction because its magnitude does not fit the
  // signed type. For the same reason its sign cannot be flipped within that type without overflow.
  EXPECT_EQ(WholeNumber(-9'223'372'036'854'775'807 - 1).tenths_text(), "-922337203685477580.8");
}

// Sums carry and borrow across every digit, and change sign through zero.
TEST(WholeNumber, SumsAreExactAtAnyMagnitude) {
  struct Case {
    std::string a, b, sum, difference;
  };
  // 1.5 - 2.7 is 15 - 27 = -12 tenths, hence -1.2. The two huge constants are one tenth apart, so
  // going from one to the other carries or borrows through every digit.
  for (const Case& c : {
           Case{"1.5", "2.7", "4.2", "-1.2"},
           Case{"-1.5", "2.7", "1.2", "-4.2"},
           Case{"-1.5", "-2.7", "-4.2", "1.2"},
           Case{"2.7", "2.7", "5.4", "0.0"},
           Case{kJustBelowHuge, "0.1", kHuge, "9999999999999999999999999.8"},
           Case{kHuge, "-0.1", kJustBelowHuge, "10000000000000000000000000.1"},
           Case{kHuge, kHuge, "20000000000000000000000000.0", "0.0"},
           Case{"-" + kHuge, "0.1", "-" + kJustBelowHuge, "-10000000000000000000000000.1"},
           Case{"0.0", "-" + kHuge, "-" + kHuge, kHuge},
       }) {
    SCOPED_TRACE(c.a + " and " + c.b);
    EXPECT_EQ((tenths(c.a) + tenths(c.b)).tenths_text(), c.sum);
    EXPECT_EQ((tenths(c.a) - tenths(c.b)).tenths_text(), c.difference);
  }
}

// Halves go away from zero, on either side, for a quotient of any size.
TEST(WholeNumber, QuotientsRoundHalvesAwayFromZero) {
  struct Case {
    std::string dividend;
    unsigned long long divisor;
    std::string quotient;
  };
  // 43.1 / 3 is 431 / 3 = 143.67 tenths, rounded to 144, so 14.4. -2.1 / 2 is -21 / 2 = -10.5
  // tenths, a half, which goes to -11, so -1.1.
  for (const Case& c : {
           Case{"0.5", 1, "0.5"},
           Case{"0.5", 10, "0.1"},  // 0.05
           Case{"-0.5", 10, "-0.1"},
           Case{"0.4", 10, "0.0"},
           Case{"-0.4", 10, "0.0"},  // never -0.0
           Case{"43.1", 3, "14.4"},  // 14.366
           Case{"-10.0", 3, "-3.3"},
           Case{"-2.1", 2, "-1.1"},  // -1.05
           Case{kHuge, 3, "3333333333333333333333333.3"},
           Case{"-20000000000000000000000000.1", 2,
                "-10000000000000000000000000.1"},  // -1e25 - 0.05
           Case{"0.0", 7, "0.0"},
       }) {
    SCOPED_TRACE(c.dividend + " / " + std::to_string(c.divisor));
    EXPECT_EQ(tenths(c.dividend).divided_rounded(c.divisor).tenths_text(), c.quotient);
  }
}

TEST(WholeNumber, OrdersBySignThenMagnitude) {
  const std::vector<std::string> ascending = {
      "-" + kHuge, "-" + kJustBelowHuge, "-1013.2", "-0.1", "0.0", "0.1", "99.9",
      "100.0",     kJustBelowHuge,       kHuge};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      SCOPED_TRACE(ascending[i] + " against " + ascending[j]);
      // Every pair is compared both ways, and each value with itself, so the list has to be
      // strictly ascending: a repeated value would compare equal where its positions do not.
      EXPECT_EQ(tenths(ascending[i]) <=> tenths(ascending[j]), i <=> j);
    }
  }
}

}  // namespace
}  // namespace tavrolin
