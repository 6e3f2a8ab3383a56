#include "base/run_error.hpp"

namespace tavrolin {

std::string RunError::diagnostic() const {
  if (file_.empty()) return message_;
  std::string text = file_;
  if (line_ > 0) {
    text += ':';
    text += std::to_string(line_);
  }
  text += ": ";
  text += message_;
  return text;
}

}  // namespace tavrolin
