#pragma once

// The lines of an export that its reading passed without reading them (the previous month's
// lines before its last evening, found from the file's end): their line ends are counted only
// when the number of a line after them is really shown, once, on whichever thread asks first.
// So a run that shows none of those numbers never reads those bytes.

#include <cstdint>
#include <mutex>

#include "export/byte_source.hpp"

namespace tavrolin {

class PassedLines {
 public:
  // The bytes [from, to) of `source`, `to` the start of a line, passed after `before` lines.
  PassedLines(ByteSource source, std::uint64_t from, std::uint64_t to, long before)
      : source_(std::move(source)), from_(from), to_(to), before_(before) {}
  PassedLines(const PassedLines&) = delete;
  PassedLines& operator=(const PassedLines&) = delete;

  // The lines before the first one read after them: `before` and the line ends passed, counted
  // the first time it is asked. A read that fails then, of bytes read once already, leaves them
  // uncounted: the numbers are then those of the lines read.
  long count() const;

 private:
  mutable ByteSource source_;  // let go once counted
  std::uint64_t from_ = 0;
  std::uint64_t to_ = 0;
  long before_ = 0;
  mutable std::once_flag counted_once_;
  mutable long counted_ = 0;
};

}  // namespace tavrolin
