#include "export/structural_scan.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tavrolin {
namespace {

using Scan = void (*)(const char*, std::size_t, std::uint64_t*, std::uint64_t*);

struct Bits {
  std::vector<std::uint64_t> separators;
  std::vector<std::uint64_t> line_ends;
};

// One byte at a time, as the bits are defined.
Bits scan_by_walking(std::string_view text) {
  Bits bits{std::vector<std::uint64_t>(words_for(text.size())),
            std::vector<std::uint64_t>(words_for(text.size()))};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (text[i] == ';') bits.separators[i / 64] |= bit;
    if (text[i] == '\n' || text[i] == '\r') bits.line_ends[i / 64] |= bit;
  }
  return bits;
}

// Words that held other bits before, as a reused buffer's do: every bit must be written.
Bits scan_with(Scan scan, std::string_view text) {
  Bits bits{std::vector<std::uint64_t>(words_for(text.size()), ~std::uint64_t{0}),
            std::vector<std::uint64_t>(words_for(text.size()), ~std::uint64_t{0})};
  scan(text.data(), text.size(), bits.separators.data(), bits.line_ends.data());
  return bits;
}

std::vector<Scan> every_scan() {
  std::vector<Scan> scans = {detail::scan_structure_portable, scan_structure};
  if (detail::simd_supported()) scans.push_back(detail::scan_structure_simd);
  return scans;
}

// Bytes near the ones looked for (their neighbours in value, the high half of the byte range)
// at every position of a word, and every length across the 64-byte steps.
TEST(ScanStructure, EveryPathMatchesAByteWalk) {
  const char alphabet[] = {';',    '\n',   '\r',   ':', '<', '\x0B', '\x0C', '\x0E',
                           '\xBB', '\x8A', '\x8D', 'a', '0', ' ',    '\0'};
  std::mt19937 random(12);
  std::string text;
  for (int i = 0; i < 1000; ++i) text += alphabet[random() % sizeof alphabet];
  for (const Scan scan : every_scan()) {
    for (std::size_t size : {0, 1, 7, 8, 31, 32, 33, 63, 64, 65, 127, 128, 129, 500, 1000}) {
      for (std::size_t shift : {0, 1, 13}) {
        const std::string_view view = std::string_view(text).substr(shift, size);
        const Bits expected = scan_by_walking(view);
        const Bits bits = scan_with(scan, view);
        EXPECT_EQ(bits.separators, expected.separators) << size << " " << shift;
        EXPECT_EQ(bits.line_ends, expected.line_ends) << size << " " << shift;
      }
    }
  }
}

TEST(ScanStructure, NextSetBitStopsAtTheEnd) {
  const std::uint64_t words[] = {0, std::uint64_t{1} << 5 | std::uint64_t{1} << 40, 1};
  EXPECT_EQ(next_set_bit(words, 0, 192), 69u);
  EXPECT_EQ(next_set_bit(words, 69, 192), 69u);
  EXPECT_EQ(next_set_bit(words, 70, 192), 104u);
  EXPECT_EQ(next_set_bit(words, 105, 192), 128u);
  EXPECT_EQ(next_set_bit(words, 105, 128), 128u);  // the bit at the end is not looked at
  EXPECT_EQ(next_set_bit(words, 0, 69), 69u);
  EXPECT_EQ(next_set_bit(words, 10, 10), 10u);
}

// The switch that scripts/test sets for a second run of every test.
TEST(ScanStructure, AnyValueButEmptyOrZeroForcesThePortablePath) {
  struct Case {
    const char* value;
    bool forced;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"1", true},
                        Case{"yes", true}, Case{"00", true}, Case{" 0", true}}) {
    EXPECT_EQ(detail::portable_forced_by(c.value), c.forced) << (c.value ? c.value : "unset");
  }
  // The cut follows the scan.
  EXPECT_EQ(cut_path() == CutPath::Portable, scan_path() == ScanPath::Portable);
}

}  // namespace
}  // namespace tavrolin
