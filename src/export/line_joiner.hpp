#pragma once

// The lines that lie across a chunk's edge, put together on the walk's thread as it takes the
// chunks in file order: the start of a line that a chunk's last line end leaves open, the whole of
// any chunk that holds no line end, and the head that the next chunk's first line end closes. A
// CR at a chunk's end and the LF at the next one's start are one line end, as the reader finds
// them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/chunk_ring.hpp"
#include "export/last_line.hpp"
#include "export/line_rules.hpp"

namespace tavrolin {

class LineJoiner {
 public:
  // `path` names the file in errors; `after_cr`: the last line the reader handed out ended with a
  // CR, so that a LF next is its end too.
  LineJoiner(std::string path, bool after_cr) : path_(std::move(path)), after_cr_(after_cr) {}

  // The line that the chunk's first line end closes, with its start in the chunks before, left in
  // line(): false when the chunk holds no line end (all of it joins the line), or only the LF of a
  // CR LF begun before. `line_number`: the lines handed out, for a line too long.
  bool join_head(const Chunk& chunk, long line_number);
  // Past the chunk's lines: the line joined before, which `held` may hold, gives it its bytes
  // (`last_record` counts them first), and the start of the line the chunk's last line end leaves
  // open is kept.
  void join_tail(const Chunk& chunk, HeldLine& held, LastRecordCells& last_record,
                 long line_number);

  std::string_view line() const { return {joined_.data(), joined_.size()}; }
  // The joined line's bytes change hands, so that a long line is never held twice.
  void give_room_to(HeldLine& held) { held.take_room_of(joined_); }

 private:
  void add(std::string_view bytes, long line_number);

  std::string path_;
  std::vector<char> joined_;  // a line across chunks, as far as it is known
  bool after_cr_;
};

}  // namespace tavrolin
