/*
 * Runs parse_integer over a table of texts: a valid one must give its int, an invalid one must
 * throw a RunError that quotes it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/integer.hpp"
#include "base/run_error.hpp"

namespace tavrolin {
namespace {

TEST(ParseInteger, AnOptionalSignAndDigitsOnly) {
  struct Case {
    std::string text;
    std::optional<int> value;  // nullopt: invalid
  };
  // The smallest int is written as -2147483647 - 1 because 2147483648 on its own does not fit an
  // int.
  const Case cases[] = {
      {"5", 5},
      {"07", 7},
      {"+5", 5},
      {"-5", -5},
      {"000000000012", 12},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"+2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"-+5", std::nullopt},
      {"--5", std::nullopt},
      {"+-2147483648", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"1x", std::nullopt},
      {"0x1", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // a digit outside ASCII
  };
  for (const Case& c : cases) {
    if (c.value) {
      EXPECT_EQ(parse_integer(c.text), *c.value) << c.text;
      continue;
    }
    try {
      parse_integer(c.text);
      // Reached only when parse_integer did not throw, which for an invalid text is the failure.
      ADD_FAILURE() << "accepted \"" << c.text << '"';
    } catch (const RunError& error) {
      EXPECT_EQ(std::string(error.what()), '"' + c.text + "\" is an invalid integer");
    }
  }
}

}  // namespace
}  // namespace tavrolin
