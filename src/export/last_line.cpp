/*
 * Puts off counting a record's cells until its bytes are about to go, then compares that count
 * with the last line's.
 */
#include "export/last_line.hpp"

#include <algorithm>

#include "export/line_rules.hpp"

namespace tavrolin {

void LastRecordCells::before_losing(const char* begin, std::size_t size) {
  // Once counted, line_ may view overwritten bytes, so a second call must not count again.
  if (counted_ || !lies_in(line_, begin, size)) return;
  cells_ = cell_count(line_);
  counted_ = true;
}

std::size_t LastRecordCells::cells() const {
  if (counted_) return cells_;
  return line_.empty() ? 0 : cell_count(line_);
}

std::size_t cell_count(std::string_view line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')) + 1;
}

bool cut_short(std::string_view last_line, std::size_t cells_before) {
  return cell_count(last_line) < cells_before;
}

}  // namespace tavrolin
