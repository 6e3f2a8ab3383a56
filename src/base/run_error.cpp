/*
 * Builds the texts of failures in strings reserved up front, as a quoted cell or message may be
 * very long.
 */
#include "base/run_error.hpp"

#include <utility>

namespace tavrolin {

std::string RunError::diagnostic() const {
  if (file_.empty()) return message_;
  std::string text;
  // The 24 covers a colon, up to 19 digits of a 64-bit line number and the closing colon and
  // space.
  text.reserve(file_.size() + 24 + message_.size());
  text += file_;
  if (line_ > 0) {
    text += ':';
    text += std::to_string(line_);
  }
  text += ": ";
  text += message_;
  return text;
}

RunError out_of_memory(std::string file, long line) {
  return {"out of memory", std::move(file), line};
}

std::string quoted(std::string_view text, std::string_view after) {
  std::string result;
  result.reserve(text.size() + 2 + after.size());
  result += '"';
  result += text;
  result += '"';
  result += after;
  return result;
}

}  // namespace tavrolin
