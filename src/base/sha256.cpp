/*
 * Computes a SHA-256 digest of bytes that arrive in pieces of any size. The constructor picks one
 * of two compression functions, which give the same state, and the rest calls it through a
 * pointer. Updates feed it whole 64-byte blocks and keep the remainder in a buffer; finishing pads
 * that remainder, compresses it and writes out the state. Finishing changes the buffer and state
 * without resetting them, so it comes once, after the last update.
 */
#include "base/sha256.hpp"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace tavrolin {

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr std::array<std::uint32_t, 64> kRounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Built by shifts, so the result does not depend on the machine's byte order.
std::uint32_t big_endian_word(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// The rounds of FIPS 180-4 on each of `count` blocks of 64 bytes.
void compress_portable(std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks,
                       std::size_t count) {
  for (; count > 0; --count, blocks += 64) {
    // The message schedule: the block's 16 words, then 48 more, each mixed from the words 16, 15,
    // 7 and 2 places back. Unsigned addition wraps modulo 2^32, as the algorithm requires.
    std::array<std::uint32_t, 64> w{};
    for (std::size_t i = 0; i < 16; ++i) w[i] = big_endian_word(blocks + 4 * i);
    for (std::size_t i = 16; i < 64; ++i) {
      const std::uint32_t s0 =
          std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::array<std::uint32_t, 8> v = state;  // a to h
    for (std::size_t i = 0; i < 64; ++i) {
      const std::uint32_t s1 = std::rotr(v[4], 6) ^ std::rotr(v[4], 11) ^ std::rotr(v[4], 25);
      const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
      const std::uint32_t t1 = v[7] + s1 + choice + kRounds[i] + w[i];
      const std::uint32_t s0 = std::rotr(v[0], 2) ^ std::rotr(v[0], 13) ^ std::rotr(v[0], 22);
      const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
      const std::uint32_t t2 = s0 + majority;
      // Each variable moves one place along, a to b and so on; only the new a and the new e are
      // computed. The right side is built from the old values before v is assigned.
      v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    // Adding the state from before the block chains it to the blocks already compressed.
    for (std::size_t i = 0; i < 8; ++i) state[i] += v[i];
  }
}

#if defined(__x86_64__)

// The same rounds through the SHA instructions, four rounds of the message schedule at a time:
// the state is held as the instructions take it, ABEF and CDGH.
__attribute__((target("sha,sse4.1"))) void compress_sha_instructions(
    std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks, std::size_t count) {
  // Each 32-bit word of the block is big-endian.
  const __m128i byte_order = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The loads put a and e in the lowest lanes. The two shuffles, the align and the blend regroup
  // the eight words into the pairs the round instruction works on; register names here read from
  // the highest lane down.
  const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<__m128i*>(state.data())),
                                         0xB1);  // CDAB
  const __m128i hgfe =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<__m128i*>(state.data() + 4)),
                        0x1B);  // EFGH
  __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
  __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i message[4];  // the last sixteen words of the schedule // NOLINT(*-avoid-c-arrays)
    // Sixteen groups of four rounds make the 64. The four registers form a ring: from group 4 on,
    // each group replaces the oldest four words, so group 4 overwrites message[0].
    for (std::size_t group = 0; group < 16; ++group) {
      __m128i& words = message[group % 4];
      if (group < 4) {
        words = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group)), byte_order);
      } else {
        const __m128i& previous = message[(group + 3) % 4];
        // For new words starting at index t, msg1 adds the s0 terms to w[t-16] onwards, the align
        // picks w[t-7] to w[t-4] across two registers, and msg2 adds the s1 terms, including those
        // that depend on words of this same group.
        __m128i next = _mm_sha256msg1_epu32(words, message[(group + 1) % 4]);
        next = _mm_add_epi32(next, _mm_alignr_epi8(previous, message[(group + 2) % 4], 4));
        words = _mm_sha256msg2_epu32(next, previous);
      }
      __m128i rounds = _mm_add_epi32(
          words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRounds[4 * group])));
      // One instruction does two rounds using the two low words of rounds. Its result is the new
      // ABEF, and the old ABEF serves as the new CDGH, so the variables swap roles here and swap
      // back in the second call.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, rounds);
      // Brings the two upper words down for the group's third and fourth rounds.
      rounds = _mm_shuffle_epi32(rounds, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, rounds);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  // Undoes the regrouping done on entry, so that the state goes back to memory in the order a to h
  // and either function could continue from it.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#endif

}  // namespace

bool Sha256::has_sha_instructions() {
#if defined(__x86_64__)
  // Asked of the processor itself (CPUID): leaf 1 tells SSE4.1 (ECX bit 19), leaf 7 the SHA
  // extensions (EBX bit 29).
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;  // NOLINT(readability-isolate-declaration)
  // Both features are needed, since the function also uses SSE4.1 blends. A zero return means that
  // the processor does not offer the leaf, which counts as no support.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & (1U << 19)) == 0) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & (1U << 29)) != 0;
#else
  return false;
#endif
}

Sha256::Sha256(Engine engine) : compress_(compress_portable), state_(kInitial) {
#if defined(__x86_64__)
  // The portable function stays in place unless the processor has the instructions; running them
  // without that support would stop the program with an illegal instruction.
  if (engine == Engine::Fastest && has_sha_instructions()) compress_ = compress_sha_instructions;
#else
  (void)engine;
#endif
}

// Between calls the buffer holds fewer than 64 bytes. With 60 held and 100 arriving, 4 complete
// the buffered block, 64 are compressed in place and 32 are kept.
void Sha256::update(std::span<const std::byte> bytes) {
  length_ += bytes.size();
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t left = bytes.size();
  if (filled_ > 0) {
    const std::size_t taken = std::min(left, block_.size() - filled_);
    std::memcpy(block_.data() + filled_, data, taken);
    filled_ += taken;
    data += taken;
    left -= taken;
    // The piece was too short to complete the block, so nothing is left to compress.
    if (filled_ < block_.size()) return;
    compress_(state_, block_.data(), 1);
    filled_ = 0;
  }
  // Whole blocks straight from the caller's bytes, without a copy.
  const std::size_t blocks = left / block_.size();
  // A count of zero leaves the state as it was.
  compress_(state_, data, blocks);
  data += blocks * block_.size();
  left -= blocks * block_.size();
  std::memcpy(block_.data(), data, left);
  filled_ = left;
}

std::array<std::uint8_t, 32> Sha256::finish() {
  // Taken from the message bytes alone, since the padding is not part of the length.
  const std::uint64_t bits = length_ * 8;
  // A 1 bit, zeros up to 8 bytes before a block's end, and the message's length in bits.
  block_[filled_++] = 0x80;
  // The length needs the last 8 bytes of a block. With 55 bytes held, the marker makes 56 and all
  // fits in one block; with 56 it makes 57, so this block is closed with zeros and the length goes
  // into another.
  if (filled_ > block_.size() - 8) {
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(filled_), block_.end(), 0);
    compress_(state_, block_.data(), 1);
    filled_ = 0;
  }
  std::fill(block_.begin() + static_cast<std::ptrdiff_t>(filled_), block_.end() - 8, 0);
  // The length is stored with its highest byte first, at positions 56 to 63.
  for (std::size_t i = 0; i < 8; ++i)
    block_[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  compress_(state_, block_.data(), 1);
  std::array<std::uint8_t, 32> digest{};
  for (std::size_t i = 0; i < 32; ++i) {
    // Each state word gives four bytes, highest first: byte 5 comes from word 1, shifted right by
    // 16.
    digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
  }
  return digest;
}

std::string Sha256::finish_hex() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : finish()) {
    // The high half goes first and a zero half still gives a digit, so the text always has 64
    // characters.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return hex;
}

}  // namespace tavrolin
