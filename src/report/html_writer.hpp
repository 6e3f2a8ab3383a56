#pragma once

// The one way the report page is written: text escaped by default, markup only when asked for
// by raw(), and the charts' numbers with two decimals at most. Each call appends to the text and
// returns the writer, so that a line of markup reads as one chain. A writer with a sink hands the
// text on a block at a time, so that a page of any size takes a block of memory.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace tavrolin {

class HtmlWriter {
 public:
  // What a writer with a sink holds at most before it hands the text on.
  static constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

  // The whole text kept, for take().
  HtmlWriter() = default;
  // The text handed to `sink` a block at a time, and the rest at flush().
  explicit HtmlWriter(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}

  // Text of any bytes, made UTF-8 by as_utf8(), with "&", "<", ">", '"' and "'" as character
  // references: it may stand in an element or in a quoted attribute.
  HtmlWriter& text(std::string_view text);
  // Markup, as it is: only for the page's own literals.
  HtmlWriter& raw(std::string_view markup);
  // A number rounded to two decimals, without trailing zeros: 12.5, 3, -0.25; never "-0".
  HtmlWriter& number(double value);

  void reserve(std::size_t bytes) { html_.reserve(bytes); }
  // The bytes held, not handed on yet.
  std::size_t size() const { return html_.size(); }
  // The page written so far; the writer is left empty.
  std::string take() { return std::move(html_); }
  // Hands what is held to the sink.
  void flush();

 private:
  void hand_on_a_block() {
    if (sink_ && html_.size() >= kBlockBytes) flush();
  }

  std::string html_;
  std::function<void(std::string_view)> sink_;
};

}  // namespace tavrolin
