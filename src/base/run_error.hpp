#pragma once

// The one exception type for a failure that ends the run, with the file and line it concerns.

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace tavrolin {

// A failure that ends the run. It carries the system's own message text and, where known, the
// file and the line being read; the run catches it once and turns it into the diagnostic. The
// message is kept whole, every byte: a cell quoted in it may hold a NUL, where what() stops.
class RunError : public std::exception {
 public:
  explicit RunError(std::string message) : message_(std::move(message)) {}
  RunError(std::string message, std::string file, long line = 0)
      : message_(std::move(message)), file_(std::move(file)), line_(line) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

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
  std::string message_;
  std::string file_;
  long line_ = 0;
};

// The failure of a run that could not have the memory it needed while it read or wrote `file`
// (at `line` when known): "<file>:<line>: out of memory".
RunError out_of_memory(std::string file, long line = 0);

// Runs `step` for the file `file` is reading or writing: a std::bad_alloc from it ends the run as
// out_of_memory(file), so that even a run out of memory names its file. A RunError goes on as it
// is, naming its own file: the narrowest of nested steps names the file.
template <typename Step>
decltype(auto) naming_out_of_memory(const std::string& file, Step&& step) {
  try {
    return std::forward<Step>(step)();
  } catch (const std::bad_alloc&) {
    throw out_of_memory(file);
  }
}

// The text between double quotes, then `after`: a diagnostic quoting a cell. Built in one piece,
// since a cell may be megabytes long.
std::string quoted(std::string_view text, std::string_view after);

}  // namespace tavrolin
