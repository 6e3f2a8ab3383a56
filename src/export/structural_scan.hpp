#pragma once

// The one pass over a read buffer that finds what gives the text its structure: the cell
// separators and the line ends, as bitmaps of one bit a byte. Lines and cells are then found by
// looking at 64 bytes at a time, and no byte is looked at twice.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tavrolin {

inline constexpr std::size_t kBitsPerWord = 64;

constexpr std::size_t words_for(std::size_t bytes) {
  return (bytes + kBitsPerWord - 1) / kBitsPerWord;
}

// Where a line stands in the buffer that was scanned: the buffer's separator bits and the bit
// of the line's first byte.
struct BufferScan {
  const std::uint64_t* words = nullptr;
  std::size_t first_bit = 0;
};

// Which code scans and cuts: the portable one, or the one that uses the AVX2, BMI2 and POPCNT
// instructions. Chosen once from the processor; the environment variable TAVROLIN_PORTABLE_SCAN
// (any value but empty or "0") forces the portable one, so that tests run both.
enum class ScanPath { Portable, Simd };
ScanPath scan_path();

// How a record's selected cells are found in the separator bits: portably with the portable scan,
// and beside the SIMD scan with the bit instructions of BMI (one instruction to count or clear
// the lowest bits), and the one that finds the n-th set bit at once where the processor has it
// fast (not the AMD families before Zen 3, where it takes hundreds of cycles).
enum class CutPath { Portable, Bmi, BmiWithDeposit };
CutPath cut_path();

namespace detail {
// Whether a value of TAVROLIN_PORTABLE_SCAN (nullptr when unset) forces the portable path: any
// value but empty or "0".
bool portable_forced_by(const char* value);
}  // namespace detail

// Sets bit i % 64 of separators[i / 64] when data[i] is ';', and of line_ends[i / 64] when it is
// LF or CR, for i in [0, size); every other bit of the words_for(size) words is cleared.
void scan_structure(const char* data, std::size_t size, std::uint64_t* separators,
                    std::uint64_t* line_ends);

// The first set bit at or after `from` and before `end`, or `end` when there is none. Words up to
// the one that holds bit end - 1 are read.
inline std::size_t next_set_bit(const std::uint64_t* words, std::size_t from, std::size_t end) {
  if (from >= end) return end;
  std::size_t w = from / kBitsPerWord;
  std::uint64_t word = words[w] & (~std::uint64_t{0} << (from % kBitsPerWord));
  while (word == 0) {
    if (++w * kBitsPerWord >= end) return end;
    word = words[w];
  }
  const std::size_t at = w * kBitsPerWord + static_cast<std::size_t>(std::countr_zero(word));
  return at < end ? at : end;
}

namespace detail {

void scan_structure_portable(const char* data, std::size_t size, std::uint64_t* separators,
                             std::uint64_t* line_ends);
// Only where the processor has AVX2.
void scan_structure_simd(const char* data, std::size_t size, std::uint64_t* separators,
                         std::uint64_t* line_ends);
bool simd_supported();
bool fast_bit_deposit();

}  // namespace detail

}  // namespace tavrolin
