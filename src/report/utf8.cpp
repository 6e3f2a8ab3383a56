#include "report/utf8.hpp"

#include <array>
#include <limits>

namespace tavrolin {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
std::size_t sequence_length(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned min_second = 0x80;
  unsigned max_second = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) min_second = 0xA0;  // no overlong forms
    if (lead == 0xED) max_second = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) min_second = 0x90;
    if (lead == 0xF4) max_second = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  const auto second = static_cast<unsigned char>(bytes[1]);
  if (second < min_second || second > max_second) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(static_cast<unsigned char>(bytes[i]))) return 0;
  }
  return length;
}

bool is_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = sequence_length(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

// The code points of Windows-1252's bytes 0x80-0x9F, 0 where it assigns none; from 0xA0 on a
// byte is its own code point, as below 0x80.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The UTF-8 of one Windows-1252 byte.
std::string windows_1252_character(unsigned char byte) {
  char32_t code = byte;
  if (byte >= 0x80 && byte < 0xA0) code = kWindows1252High[byte - 0x80];
  if (code == 0) return std::string(kReplacementCharacter);
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  if (code < 0x800) {
    return {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
  }
  return {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)),
          static_cast<char>(0x80 | (code & 0x3F))};
}

// The UTF-8 of `bytes`, at most `most` bytes of whole characters of it; `cut` tells whether some
// were left out. Only what is kept is converted: a name of megabytes costs a scan, not a copy.
std::string utf8_prefix(std::string_view bytes, std::size_t most, bool& cut) {
  std::string text;
  cut = false;
  if (is_utf8(bytes)) {
    if (bytes.size() <= most) return std::string(bytes);
    std::size_t end = 0;
    while (end < bytes.size()) {
      const std::size_t length = sequence_length(bytes.substr(end));
      if (end + length > most) {
        cut = true;
        break;
      }
      end += length;
    }
    return std::string(bytes.substr(0, end));
  }
  for (const char byte : bytes) {
    const std::string character = windows_1252_character(static_cast<unsigned char>(byte));
    if (text.size() + character.size() > most) {
      cut = true;
      break;
    }
    text += character;
  }
  return text;
}

}  // namespace

std::string as_utf8(std::string_view bytes) {
  bool cut = false;
  return utf8_prefix(bytes, std::numeric_limits<std::size_t>::max(), cut);
}

std::string shown_name(std::string_view bytes) {
  bool cut = false;
  std::string name = utf8_prefix(bytes, kMostNameBytes, cut);
  if (!cut) return name;
  // Cut again with room for the ellipsis: the text was too long for all of it.
  name = utf8_prefix(bytes, kMostNameBytes - kEllipsis.size(), cut);
  return name + std::string(kEllipsis);
}

}  // namespace tavrolin
