/*
 * Turns a buffer into two bitmaps, one bit a byte, for ';' and for line ends, and chooses the code
 * that does it. scan_structure asks scan_path, whose first call settles the answer for the whole
 * process; cut_path derives from it, so a forced portable scan also gives the portable cut. Both
 * scanners overwrite whole words and leave a last partial block to scan_tail, so no wide load
 * passes the end of the data. Outside the x86 branch the SIMD entry forwards to the portable scan
 * and the support tests answer false.
 */
#include "export/structural_scan.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TAVROLIN_X86_SIMD 1
#endif

namespace tavrolin {
namespace {

constexpr std::uint64_t kEveryByte(std::uint8_t byte) {
  return 0x0101010101010101ULL * byte;
}

// Bit 7 of each byte of `word` that equals `byte`, and no other bit: exact, so that several
// matches in one word are all found.
std::uint64_t bytes_equal(std::uint64_t word, std::uint8_t byte) {
  // A matching byte of x is zero. Adding 0x7F to its low seven bits carries into bit 7 for any
  // other value, and at most gives 0xFE, so nothing spills into the next byte. For ';' (0x3B), a
  // 0x3B byte ends as 0x80 and a 0x3A byte as 0.
  const std::uint64_t x = word ^ kEveryByte(byte);
  const std::uint64_t low7 = kEveryByte(0x7F);
  return ~(((x & low7) + low7) | x | low7);
}

// Bit 7 of byte k moved to bit k: one multiplication gathers the eight bits in the top byte.
std::uint64_t gather_high_bits(std::uint64_t hits) {
  // Needs hits with nothing but bits 7 set, or the partial products would collide. Bytes 0 and 2
  // marked, 0x800080, become 0x010001 and then 5.
  return ((hits >> 7) * 0x0102040810204080ULL) >> 56;
}

// The `size` bytes (at most 64) of the word that starts at data, one by one.
void scan_tail(const char* data, std::size_t size, std::uint64_t& separators,
               std::uint64_t& line_ends) {
  separators = 0;
  line_ends = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (data[i] == ';') separators |= bit;
    if (data[i] == '\n' || data[i] == '\r') line_ends |= bit;
  }
}

}  // namespace

namespace detail {

bool portable_forced_by(const char* value) {
  // The text is compared, not its number: "0" does not force the path, "00" does.
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

void scan_structure_portable(const char* data, std::size_t size, std::uint64_t* separators,
                             std::uint64_t* line_ends) {
  std::size_t w = 0;
  for (; (w + 1) * kBitsPerWord <= size; ++w) {
    // Byte k must land in bits 8k to 8k + 7 of the loaded word, which holds only on little-endian
    // machines; others go byte by byte.
    if constexpr (std::endian::native != std::endian::little) {
      scan_tail(data + w * kBitsPerWord, kBitsPerWord, separators[w], line_ends[w]);
      continue;
    }
    std::uint64_t sep = 0;
    std::uint64_t end = 0;
    for (std::size_t k = 0; k < kBitsPerWord / 8; ++k) {
      std::uint64_t eight;
      std::memcpy(&eight, data + w * kBitsPerWord + 8 * k, 8);
      // A ';' at byte 19 of the block is byte 3 of the load k = 2, hence bit 16 + 3.
      sep |= gather_high_bits(bytes_equal(eight, ';')) << (8 * k);
      end |= gather_high_bits(bytes_equal(eight, '\n') | bytes_equal(eight, '\r')) << (8 * k);
    }
    separators[w] = sep;
    line_ends[w] = end;
  }
  if (w * kBitsPerWord < size) {
    scan_tail(data + w * kBitsPerWord, size - w * kBitsPerWord, separators[w], line_ends[w]);
  }
}

#ifdef TAVROLIN_X86_SIMD

// One bit for each of 32 bytes, from the top bit of each.
__attribute__((target("avx2"))) inline std::uint64_t mask_of(__m256i bytes) {
  // The mask comes as a signed int: without the 32-bit unsigned step, a match in byte 31 would
  // extend its sign over the upper half.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes)));
}

__attribute__((target("avx2"))) void scan_structure_simd(const char* data, std::size_t size,
                                                         std::uint64_t* separators,
                                                         std::uint64_t* line_ends) {
  const __m256i semicolon = _mm256_set1_epi8(';');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  std::size_t w = 0;
  for (; (w + 1) * kBitsPerWord <= size; ++w) {
    const char* const p = data + w * kBitsPerWord;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    separators[w] = mask_of(_mm256_cmpeq_epi8(low, semicolon)) |
                    mask_of(_mm256_cmpeq_epi8(high, semicolon)) << 32;
    const __m256i low_end = _mm256_or_si256(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(low, cr));
    const __m256i high_end =
        _mm256_or_si256(_mm256_cmpeq_epi8(high, lf), _mm256_cmpeq_epi8(high, cr));
    line_ends[w] = mask_of(low_end) | mask_of(high_end) << 32;
  }
  if (w * kBitsPerWord < size) {
    scan_tail(data + w * kBitsPerWord, size - w * kBitsPerWord, separators[w], line_ends[w]);
  }
}

bool simd_supported() {
  // The scan itself needs AVX2 alone; BMI and POPCNT are asked for too because cut_path offers a
  // BMI cut whenever this scan is chosen.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

bool fast_bit_deposit() {
  // Having BMI2 is not enough: these two families run the deposit slowly and get CutPath::Bmi.
  return __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("amdfam15h") &&
         !__builtin_cpu_is("amdfam17h");
}

#else

void scan_structure_simd(const char* data, std::size_t size, std::uint64_t* separators,
                         std::uint64_t* line_ends) {
  scan_structure_portable(data, size, separators, line_ends);
}

bool simd_supported() {
  return false;
}

bool fast_bit_deposit() {
  return false;
}

#endif

}  // namespace detail

ScanPath scan_path() {
  // Decided once: the processor and the environment do not change during a run.
  static const ScanPath path =
      detail::simd_supported() && !detail::portable_forced_by(std::getenv("TAVROLIN_PORTABLE_SCAN"))
          ? ScanPath::Simd
          : ScanPath::Portable;
  return path;
}

CutPath cut_path() {
  static const CutPath path = scan_path() == ScanPath::Portable ? CutPath::Portable
                              : detail::fast_bit_deposit()      ? CutPath::BmiWithDeposit
                                                                : CutPath::Bmi;
  return path;
}

void scan_structure(const char* data, std::size_t size, std::uint64_t* separators,
                    std::uint64_t* line_ends) {
  if (scan_path() == ScanPath::Simd) {
    detail::scan_structure_simd(data, size, separators, line_ends);
  } else {
    detail::scan_structure_portable(data, size, separators, line_ends);
  }
}

}  // namespace tavrolin
