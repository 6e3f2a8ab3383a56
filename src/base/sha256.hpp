#pragma once

// SHA-256 (FIPS 180-4), fed in pieces: the store tells a corrected export from one only touched by
// its content, read through a bounded buffer, never held whole. On a processor with the SHA
// instructions the blocks go through them, several times faster than the portable rounds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavrolin {

class Sha256 {
 public:
  // How the blocks are compressed: the fastest this processor has, or the portable rounds.
  enum class Engine { Fastest, Portable };

  explicit Sha256(Engine engine = Engine::Fastest);

  // Whether this processor has the SHA instructions (with the SSE4.1 they need).
  static bool has_sha_instructions();

  void update(std::span<const std::byte> bytes);
  // The digest of everything given so far; the object is spent afterwards.
  std::array<std::uint8_t, 32> finish();
  // The digest as 64 lower-case hexadecimal digits.
  std::string finish_hex();

 private:
  using Compress = void (*)(std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks,
                            std::size_t count);

  Compress compress_;
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t filled_ = 0;    // bytes waiting in block_
  std::uint64_t length_ = 0;  // bytes given in all
};

}  // namespace tavrolin
