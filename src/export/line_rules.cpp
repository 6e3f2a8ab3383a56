/*
 * Words the errors that end a reading, and tells by address whether a held line must be copied, or
 * its buffer swapped, before its bytes go.
 */
#include "export/line_rules.hpp"

#include <functional>

namespace tavrolin {

RunError line_too_long(const std::string& path, long line) {
  static_assert(kMaxLineLength == std::size_t{16} << 20, "the message names the limit");
  return RunError("line longer than 16 MiB", path, line);
}

RunError read_failed(const std::system_error& error, const std::string& path, long line) {
  return RunError("read error: " + error.code().message(), path, line);
}

bool lies_in(std::string_view text, const char* begin, std::size_t size) {
  // std::less orders any two pointers, those of different buffers too.
  const std::less<const char*> before;
  // Only the first byte is tested, so a line must stand wholly inside the range or wholly outside
  // it.
  return !text.empty() && !before(text.data(), begin) && before(text.data(), begin + size);
}

bool HeldLine::in(const char* begin, std::size_t size) const {
  return lies_in(line_, begin, size);
}

void HeldLine::keep_out_of(const char* begin, std::size_t size) {
  if (!in(begin, size)) return;
  room_.assign(line_.begin(), line_.end());
  line_ = {room_.data(), room_.size()};
}

void HeldLine::take_room_of(std::vector<char>& bytes) {
  // Swapping vectors moves no bytes, so line_ stays valid and now views room_.
  if (in(bytes.data(), bytes.size())) room_.swap(bytes);
}

void HeldLine::own() {
  // An empty line is never found in room_, so it goes on and leaves room_ empty.
  if (in(room_.data(), room_.size())) return;
  std::vector<char> room(line_.begin(), line_.end());
  room_.swap(room);
  line_ = {room_.data(), room_.size()};
}

}  // namespace tavrolin
