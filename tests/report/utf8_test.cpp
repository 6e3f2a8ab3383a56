#include "report/utf8.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tavrolin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Windows-1252's characters of the bytes 0x80-0x9F, as UTF-8; empty for its five unassigned.
constexpr std::array<std::string_view, 32> kHighCharacters = {
    "€", "",  "‚", "ƒ", "„", "…", "†", "‡", "ˆ", "‰", "Š", "‹", "Œ", "", "Ž", "",
    "",  "‘", "’", "“", "”", "•", "–", "—", "˜", "™", "š", "›", "œ", "", "ž", "Ÿ"};

// A byte from 0xA0 on is the code point of its own value, two bytes in UTF-8.
std::string latin1_character(unsigned byte) {
  return {static_cast<char>(0xC0 | byte >> 6), static_cast<char>(0x80 | (byte & 0x3F))};
}

// Every byte from 0x80 to 0xFF, alone in an ASCII name: never valid UTF-8 there, so read as
// Windows-1252.
TEST(Utf8, EveryHighByteOfANameThatIsNotUtf8IsReadAsWindows1252) {
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    std::string expected;
    if (byte < 0xA0) {
      const std::string_view character = kHighCharacters[byte - 0x80];
      expected = character.empty() ? kReplacement : character;
    } else {
      expected = latin1_character(byte);
    }
    EXPECT_EQ(as_utf8("ISS " + std::string(1, static_cast<char>(byte)) + "1"),
              "ISS " + expected + "1");
  }
  EXPECT_EQ(as_utf8("For\xEAt"), "Forêt");
  EXPECT_EQ(as_utf8("\x80\x81\x8D\x8F\x90\x9D\x9F"), "€\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDŸ");
}

// A text that is valid UTF-8 stays as it is, to the bounds of the valid ranges; one malformed
// sequence anywhere makes the whole text Windows-1252, its valid sequences too.
TEST(Utf8, ValidUtf8StaysAndAnyMalformedSequenceMakesTheWholeTextWindows1252) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  for (const Case& c : {
           Case{"Pr\xC3\xA9 haut", "Pré haut"},
           Case{"\xE0\xA0\x80", "\xE0\xA0\x80"},          // U+0800, the first of three bytes
           Case{"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},  // U+10000
           Case{"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
           Case{"\xF0\x9F\x8C\xA7", "🌧"},
           Case{"Pr\xE9 haut", "Pré haut"},
           Case{"\xC3\xA9t\xE9", "Ã©té"},          // UTF-8 beside a Windows-1252 byte
           Case{"\xE0\x9F\xBF", "àŸ¿"},            // overlong
           Case{"\xED\xA0\x80", "í\u00A0€"},       // a surrogate
           Case{"\xF4\x90\x80\x80", "ô\uFFFD€€"},  // beyond U+10FFFF
           Case{"\xF5\x80", "õ€"},                 // no such lead byte
           Case{"a\xE2\x82", "aâ‚"},               // cut short
           Case{"\xE2\x82\x41", "â‚A"},            // not a continuation
           Case{"", ""},
       }) {
    EXPECT_EQ(as_utf8(c.bytes), c.utf8) << testing::PrintToString(c.bytes);
  }
}

// Cut on a character's edge so that the ellipsis ends the name within 1 KiB; a name of 1 KiB
// exactly stays whole.
TEST(Utf8, ANameOverOneKibibyteIsCutOnACharactersEdgeWithAnEllipsis) {
  const std::string fits(kMostNameBytes, 'a');
  EXPECT_EQ(shown_name(fits), fits);
  EXPECT_EQ(shown_name(fits + "b"), std::string(kMostNameBytes - 3, 'a') + "…");
  // 1020 bytes of "a" then "é" (2 bytes) over the edge: the "é" goes whole.
  const std::string accented = std::string(1020, 'a') + "é" + std::string(15 * 1024 * 1024, ' ');
  EXPECT_EQ(shown_name(accented), std::string(1020, 'a') + "…");
  // Read as Windows-1252, each "\xEA" is two bytes of UTF-8.
  const std::string windows(600, '\xEA');
  std::string expected;
  for (int n = 0; n < 510; ++n) expected += "ê";
  EXPECT_EQ(shown_name(windows), expected + "…");
  EXPECT_EQ(shown_name("For\xEAt"), "Forêt");
}

}  // namespace
}  // namespace tavrolin
