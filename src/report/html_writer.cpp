#include "report/html_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "report/utf8.hpp"

namespace tavrolin {

namespace {

bool needs_no_escape(char c) {
  return static_cast<unsigned char>(c) < 0x80 && c != '&' && c != '<' && c != '>' && c != '"' &&
         c != '\'';
}

void append_escaped(std::string& html, std::string_view text) {
  // Most texts are ASCII without a character to escape, and go in as they are.
  if (std::ranges::all_of(text, needs_no_escape)) {
    html += text;
    return;
  }
  for (const char c : as_utf8(text)) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
}

// Beyond this many hundredths, the double's own digits are written.
constexpr double kHundredthsLimit = 1e12;
// Beyond this, which no reading nor figure reaches, the double's shortest form: "2e+299".
constexpr double kFixedLimit = 1e15;

void append_through_double(std::string& html, double value) {
  std::array<char, 32> buffer{};
  if (!(std::fabs(value) < kFixedLimit)) {
    html.append(buffer.data(),
                std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr);
    return;
  }
  const double rounded = std::round(value * 100.0) / 100.0;
  char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded + 0.0,
                                  std::chars_format::fixed, 2)
                        .ptr;
  std::string_view digits(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  digits = digits.substr(0, digits.find_last_not_of('0') + 1);
  if (digits.ends_with('.')) digits.remove_suffix(1);
  html += digits == "-0" ? "0" : digits;
}

// Below the limit, the double nearest a number of hundredths is so close to it that the whole
// number of hundredths gives the same text without formatting a double, and a page has
// thousands of them.
void append_number(std::string& html, double value) {
  const double hundredths = std::round(value * 100.0);
  if (!(std::fabs(hundredths) < kHundredthsLimit)) {
    append_through_double(html, value);
    return;
  }
  const auto whole = static_cast<long long>(hundredths);
  if (whole < 0) html += '-';
  const unsigned long long magnitude = whole < 0 ? 0 - static_cast<unsigned long long>(whole)
                                                 : static_cast<unsigned long long>(whole);
  std::array<char, 24> buffer{};
  html.append(buffer.data(),
              std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude / 100).ptr);
  const unsigned long long decimals = magnitude % 100;
  if (decimals == 0) return;
  html += '.';
  html += static_cast<char>('0' + decimals / 10);
  if (decimals % 10 != 0) html += static_cast<char>('0' + decimals % 10);
}

}  // namespace

HtmlWriter& HtmlWriter::text(std::string_view text) {
  append_escaped(html_, text);
  hand_on_a_block();
  return *this;
}

HtmlWriter& HtmlWriter::raw(std::string_view markup) {
  html_ += markup;
  hand_on_a_block();
  return *this;
}

HtmlWriter& HtmlWriter::number(double value) {
  append_number(html_, value);
  hand_on_a_block();
  return *this;
}

void HtmlWriter::flush() {
  if (!sink_ || html_.empty()) return;
  sink_(html_);
  html_.clear();
}

}  // namespace tavrolin
