/*
 * Checks how diagnostic() puts the file name, and the line number if set, before the message.
 */
#include "base/run_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavrolin {
namespace {

using namespace std::string_literals;

TEST(RunError, DiagnosticKeepsEveryByteOfTheMessage) {
  // The s suffix keeps the whole text; a plain literal would end at the \0 inside it.
  const std::string message = "\"-3\0.5\" is an invalid float"s;
  EXPECT_EQ(RunError(message).diagnostic(), message);
  EXPECT_EQ(RunError(message, "Quarn_2024-03.txt").diagnostic(), "Quarn_2024-03.txt: " + message);
  RunError located(message);
  located.set_location("Quarn_2024-03.txt", 20);
  EXPECT_EQ(located.diagnostic(), "Quarn_2024-03.txt:20: " + message);
}

}  // namespace
}  // namespace tavrolin
