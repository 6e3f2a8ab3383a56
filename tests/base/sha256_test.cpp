#include "base/sha256.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin {
namespace {

std::span<const std::byte> bytes_of(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

std::string digest_of(std::string_view text, Sha256::Engine engine = Sha256::Engine::Fastest) {
  Sha256 hash(engine);
  hash.update(bytes_of(text));
  return hash.finish_hex();
}

// Both engines where this processor has the SHA instructions; the portable one alone otherwise.
std::vector<Sha256::Engine> engines() {
  if (Sha256::has_sha_instructions()) return {Sha256::Engine::Portable, Sha256::Engine::Fastest};
  return {Sha256::Engine::Portable};
}

// The examples of FIPS 180-2 and the NIST vectors for the edges of the padding: a message that
// leaves exactly 8 bytes for the length in its block, one that leaves too few, one whole block.
TEST(Sha256, DigestsOfTheStandardsMessages) {
  const struct {
    std::string message;
    std::string_view digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const Sha256::Engine engine : engines()) {
    for (const auto& c : cases) {
      EXPECT_EQ(digest_of(c.message, engine), c.digest)
          << c.message.size() << (engine == Sha256::Engine::Portable ? " portable" : " fastest");
    }
  }
}

// The SHA instructions give the portable rounds' digest for messages of any length, given in
// pieces of any size.
TEST(Sha256, InstructionsAgreeWithThePortableRounds) {
  if (!Sha256::has_sha_instructions()) GTEST_SKIP() << "no SHA instructions on this processor";
  std::mt19937 random(30);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int trial = 0; trial < 200; ++trial) {
    std::string message(std::uniform_int_distribution<std::size_t>(0, 2000)(random), '\0');
    for (char& c : message) c = static_cast<char>(byte(random));
    Sha256 fastest;
    for (std::size_t at = 0; at < message.size();) {
      const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 200)(random);
      fastest.update(bytes_of(std::string_view(message).substr(at, piece)));
      at += piece;
    }
    EXPECT_EQ(fastest.finish_hex(), digest_of(message, Sha256::Engine::Portable)) << message.size();
  }
}

// A message given in pieces of every size around a block's has the digest of it given whole.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string message;
  for (int i = 0; i < 300; ++i) message += static_cast<char>('!' + i % 90);
  const std::string whole = digest_of(message);
  for (const std::size_t piece : {1U, 3U, 63U, 64U, 65U, 127U}) {
    Sha256 hash;
    for (std::size_t at = 0; at < message.size(); at += piece) {
      hash.update(bytes_of(std::string_view(message).substr(at, piece)));
    }
    EXPECT_EQ(hash.finish_hex(), whole) << piece;
  }
}

}  // namespace
}  // namespace tavrolin
