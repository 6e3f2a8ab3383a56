#pragma once

// The rules by which both readers of an export, the one on the walk's thread and the one that
// reads ahead in chunks, cut it into lines: where a line ends and the next begins (CR LF, a lone
// LF, a lone CR, a CR LF cut between two reads), the longest line, the words of a failed read,
// and a line kept readable across the reads that overwrite the bytes it stands in. Each reader
// keeps its own buffering; what a line is, and what ends the reading, is said here once.

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/run_error.hpp"

namespace tavrolin {

// Far above any real export's line, which holds a few kilobytes: a longer line ends the run, so a
// reader's buffer never outgrows it.
inline constexpr std::size_t kMaxLineLength = std::size_t{16} * 1024 * 1024;

// Where the line after a line end at `end` of the `size` bytes of `text` begins: past a CR LF,
// else past the CR or LF. A CR in the last byte may be the first half of a CR LF whose LF begins
// the next bytes read (see ends_cr_lf).
constexpr std::size_t after_line_end(const char* text, std::size_t end, std::size_t size) {
  return end + (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n' ? 2 : 1);
}

// Whether a line end at `end` of the `size` bytes of `text` is a CR in their last byte, which
// the next bytes may finish as a CR LF.
constexpr bool ends_with_lone_cr(const char* text, std::size_t end, std::size_t size) {
  return end + 1 == size && text[end] == '\r';
}

// Whether `next`, the bytes after a line that ended with a CR in the last byte of the bytes
// before, begin with the LF of that CR LF, which ends no line of its own.
constexpr bool ends_cr_lf(std::string_view next) {
  return !next.empty() && next.front() == '\n';
}

// The error that ends the reading at line `line` of `path`, longer than kMaxLineLength.
RunError line_too_long(const std::string& path, long line);
// The error of a read that failed before line `line` of `path` was whole.
RunError read_failed(const std::system_error& error, const std::string& path, long line);

// Whether the bytes of `text`, when it has any, lie in [begin, begin + size): a line is known by
// where it stands, in a buffer or a chunk about to be overwritten or freed.
bool lies_in(std::string_view text, const char* begin, std::size_t size);

// A line kept readable: a view while its bytes stay where they are, copied into room of its own
// just before they are overwritten or freed. Moves keep the view valid; copies would not.
class HeldLine {
 public:
  HeldLine() = default;
  HeldLine(HeldLine&&) = default;
  HeldLine& operator=(HeldLine&&) = default;
  HeldLine(const HeldLine&) = delete;
  HeldLine& operator=(const HeldLine&) = delete;

  void hold(std::string_view line) { line_ = line; }
  std::string_view line() const { return line_; }
  // Whether the line's bytes lie in [begin, begin + size).
  bool in(const char* begin, std::size_t size) const;
  // The bytes [begin, begin + size) are about to be overwritten or freed.
  void keep_out_of(const char* begin, std::size_t size);
  // A line that lies in `bytes` takes them whole, and `bytes` gets the held line's room in
  // exchange: a long line changes hands rather than be copied.
  void take_room_of(std::vector<char>& bytes);
  // The line in room of its own, wherever it lies now.
  void own();

 private:
  std::string_view line_;
  std::vector<char> room_;
};

}  // namespace tavrolin
