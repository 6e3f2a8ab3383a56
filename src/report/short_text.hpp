#pragma once

// Texts of the report's daily values, of which a month of a thousand stations holds a quarter of
// a million: a text of at most N characters held in place, with no allocation (the times), and a
// text held apart only once it is set (the instants and the summary's texts the checks add once
// the month's walk is over, when the walk's own stores are gone), which takes a pointer till then.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// A text held apart, set or not: empty until set, and empty again once set to "". `Text` is
// ShortText<N> or std::string, assigned from a string_view. Copies copy the text.
template <class Text>
class HeldApartText {
 public:
  HeldApartText() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): takes a text wherever a string_view would
  HeldApartText(std::string_view text) { assign(text); }
  HeldApartText(const HeldApartText& other) { assign(other.view()); }
  HeldApartText(HeldApartText&&) noexcept = default;
  HeldApartText& operator=(const HeldApartText& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  HeldApartText& operator=(HeldApartText&&) noexcept = default;
  ~HeldApartText() = default;

  void assign(std::string_view text) {
    if (text.empty()) {
      held_.reset();
    } else if (held_) {
      *held_ = Text(text);
    } else {
      held_ = std::make_unique<Text>(text);
    }
  }
  HeldApartText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  std::string_view view() const { return held_ ? std::string_view(*held_) : std::string_view(); }
  // NOLINTNEXTLINE(google-explicit-constructor): read as the text it holds
  operator std::string_view() const { return view(); }
  bool empty() const { return !held_; }

  friend bool operator==(const HeldApartText& a, const HeldApartText& b) {
    return a.view() == b.view();
  }
  friend bool operator==(const HeldApartText& a, std::string_view b) { return a.view() == b; }

 private:
  std::unique_ptr<Text> held_;
};

}  // namespace tavrolin
