#pragma once

// A last line cut short. An export copied while the logger was writing its last record, or a copy
// that stopped inside it, ends in a line without a line end that holds fewer cells than the
// record before it: its last cell is part of a reading (85 read as 8), and the line is no record.
// The readers keep the cells of the record they handed out last, so that the test is made once,
// at the file's end, and costs the records before it nothing.

#include <cstddef>
#include <string_view>

namespace tavrolin {

// The cells of the record a reader handed out last, counted only when its bytes are about to be
// overwritten or freed: once a buffer or a chunk, never once a record.
class LastRecordCells {
 public:
  // `line` is the record just handed out; its bytes stay as they are until before_losing() names
  // them.
  void handed_out(std::string_view line) {
    line_ = line;
    counted_ = false;
  }
  // The bytes [begin, begin + size) are about to be overwritten or freed.
  void before_losing(const char* begin, std::size_t size);
  // 0 when no record was handed out.
  std::size_t cells() const;

 private:
  std::string_view line_;
  bool counted_ = false;
  std::size_t cells_ = 0;
};

// The cells of `line`, cut at every ';': one more than its separators.
std::size_t cell_count(std::string_view line);

// Whether `last_line`, the file's last line, left without a line end, is a record cut short: it
// holds fewer cells than the record before it (`cells_before`, 0 when there was none).
bool cut_short(std::string_view last_line, std::size_t cells_before);

}  // namespace tavrolin
