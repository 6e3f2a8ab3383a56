#pragma once

// A text of at most N characters held in place, with no allocation: the times and instants of
// the report's daily values, of which a month of a thousand stations holds a quarter of a million.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrolin {

template <std::size_t N>
class ShortText {
  static_assert(N < 256, "the size is held in one byte");

 public:
  ShortText() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): takes a text wherever a string_view would
  ShortText(std::string_view text) { assign(text); }

  // Throws std::length_error for a text of more than N characters: nothing is cut unseen.
  void assign(std::string_view text) {
    if (text.size() > N) throw std::length_error("a text of more than " + std::to_string(N));
    text.copy(chars_.data(), text.size());
    size_ = static_cast<std::uint8_t>(text.size());
  }
  ShortText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  void clear() { size_ = 0; }

  std::string_view view() const { return {chars_.data(), size_}; }
  // NOLINTNEXTLINE(google-explicit-constructor): read as the text it holds
  operator std::string_view() const { return view(); }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortText& a, std::string_view b) { return a.view() == b; }

 private:
  std::array<char, N> chars_{};
  std::uint8_t size_ = 0;
};

}  // namespace tavrolin
