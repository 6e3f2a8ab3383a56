#pragma once

// SHA-256 (FIPS 180-4), fed in pieces: the store tells a corrected export from one only touched by
// its content, read through a bounded buffer, never held whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavrolin {

class Sha256 {
 public:
  Sha256();

  void update(std::span<const std::byte> bytes);
  // The digest of everything given so far; the object is spent afterwards.
  std::array<std::uint8_t, 32> finish();
  // The digest as 64 lower-case hexadecimal digits.
  std::string finish_hex();

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t filled_ = 0;    // bytes waiting in block_
  std::uint64_t length_ = 0;  // bytes given in all
};

}  // namespace tavrolin
