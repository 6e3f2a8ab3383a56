#include "export/line_joiner.hpp"

#include <algorithm>

namespace tavrolin {

bool LineJoiner::join_head(const Chunk& chunk, long line_number) {
  if (!chunk.has_line_end) {
    add({chunk.text.get(), chunk.size}, line_number);
    return false;
  }
  if (after_cr_ && chunk.head_end == 0 && ends_cr_lf({chunk.text.get(), chunk.size})) return false;
  add({chunk.text.get(), chunk.head_end}, line_number);
  return true;
}

void LineJoiner::join_tail(const Chunk& chunk, HeldLine& held, LastRecordCells& last_record,
                           long line_number) {
  if (chunk.has_line_end) {
    // A line held there keeps its bytes, which change hands rather than be copied.
    held.take_room_of(joined_);
    last_record.before_losing(joined_.data(), joined_.size());
    joined_.clear();
    add({chunk.text.get() + chunk.tail_begin, chunk.size - chunk.tail_begin}, line_number);
  }
  if (chunk.size != 0) after_cr_ = ends_with_lone_cr(chunk.text.get(), chunk.size - 1, chunk.size);
}

// The joined line grows by `bytes`; past the longest line it ends the reading there, as the reader
// would. Its room grows at most to that line, never to twice it (a vector's reserve takes what it
// is asked for, a string's may double).
void LineJoiner::add(std::string_view bytes, long line_number) {
  const std::size_t size = joined_.size() + bytes.size();
  if (size > kMaxLineLength) throw line_too_long(path_, line_number + 1);
  if (size > joined_.capacity()) {
    joined_.reserve(std::min(std::max(size, 2 * joined_.capacity()), kMaxLineLength));
  }
  joined_.insert(joined_.end(), bytes.begin(), bytes.end());
}

}  // namespace tavrolin
