#include "base/run_error.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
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

// What a step throws, as the run then tells it.
template <typename Step>
std::string told(Step step) {
  try {
    step();
  } catch (const RunError& error) {
    return error.diagnostic();
  } catch (const std::exception& error) {
    return std::string("other: ") + error.what();
  }
  return "nothing";
}

// Only running out of memory is named after the step's file, and the narrowest step names it; a
// RunError keeps its own file and line, any other failure goes on as it is.
TEST(NamingOutOfMemory, NamesTheFileOfTheNarrowestStepThatRanOut) {
  const auto out_of_memory = [] { throw std::bad_alloc(); };
  EXPECT_EQ(naming_out_of_memory("a.csv", [] { return 7; }), 7);
  EXPECT_EQ(told([&] { naming_out_of_memory("a.csv", out_of_memory); }), "a.csv: out of memory");
  EXPECT_EQ(told([&] {
              naming_out_of_memory("a.csv", [&] { naming_out_of_memory("b.txt", out_of_memory); });
            }),
            "b.txt: out of memory");
  EXPECT_EQ(
      told([] { naming_out_of_memory("a.csv", [] { throw RunError("read error", "b.txt", 3); }); }),
      "b.txt:3: read error");
  EXPECT_EQ(told([] { naming_out_of_memory("a.csv", [] { throw std::length_error("long"); }); }),
            "other: long");
}

}  // namespace
}  // namespace tavrolin
