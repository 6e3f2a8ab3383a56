/*
 * Counts the line ends of a passed byte range on first demand, then answers from the stored total.
 */
#include "export/passed_lines.hpp"

#include <system_error>

#include "export/tail_from_end.hpp"

namespace tavrolin {

long PassedLines::count() const {
  std::call_once(counted_once_, [this] {
    long ends = 0;
    try {
      // A std::system_error caught inside the call still sets the flag, so a failed count is not
      // retried.
      ends = static_cast<long>(line_ends_in(source_, from_, to_));
    } catch (const std::system_error&) {
    }
    counted_ = before_ + ends;
    source_ = ByteSource();
  });
  return counted_;
}

}  // namespace tavrolin
