#pragma once

// The one exception type for a failure that ends the run, with the file and line it concerns.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrolin {

// A failure that ends the run. It carries the system's own message text and, where known, the
// file and the line being read; the run catches it once and turns it into the diagnostic.
class RunError : public std::runtime_error {
 public:
  explicit RunError(const std::string& message) : std::runtime_error(message) {}
  RunError(const std::string& message, std::string file, long line = 0)
      : std::runtime_error(message), file_(std::move(file)), line_(line) {}

  bool has_location() const { return !file_.empty(); }
  const std::string& file() const { return file_; }
  long line() const { return line_; }
  void set_location(std::string file, long line) {
    file_ = std::move(file);
    line_ = line;
  }

  // "<file>:<line>: <message>", "<file>: <message>" without a line, "<message>" without a file.
  std::string diagnostic() const;

 private:
  std::string file_;
  long line_ = 0;
};

}  // namespace tavrolin
