#pragma once

// The one way the report page is written: text escaped by default, markup only when asked for
// by raw(), and the charts' numbers with two decimals at most. Each call appends to one growing
// text and returns the writer, so that a line of markup reads as one chain.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrolin {

class HtmlWriter {
 public:
  // Text of any bytes, made UTF-8 by as_utf8(), with "&", "<", ">", '"' and "'" as character
  // references: it may stand in an element or in a quoted attribute.
  HtmlWriter& text(std::string_view text);
  // Markup, as it is: only for the page's own literals.
  HtmlWriter& raw(std::string_view markup);
  // A number rounded to two decimals, without trailing zeros: 12.5, 3, -0.25; never "-0".
  HtmlWriter& number(double value);

  void reserve(std::size_t bytes) { html_.reserve(bytes); }
  std::size_t size() const { return html_.size(); }
  // The page written so far; the writer is left empty.
  std::string take() { return std::move(html_); }

 private:
  std::string html_;
};

}  // namespace tavrolin
