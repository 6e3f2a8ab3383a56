#include "run/run_error.hpp"

#include <charconv>

namespace tavrolin {

std::string RunError::diagnostic() const {
  if (file_.empty()) return what();
  std::string text = file_;
  if (line_ > 0) {
    text += ':';
    text += std::to_string(line_);
  }
  text += ": ";
  text += what();
  return text;
}

int parse_integer(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes a '-' but no '+'; the sign must still be followed by a digit.
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || end != last || first == last) {
    throw RunError('"' + std::string(text) + "\" is an invalid integer");
  }
  return value;
}

}  // namespace tavrolin
