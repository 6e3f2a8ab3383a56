#include "export/tail_from_end.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/run_error.hpp"
#include "export/last_line.hpp"
#include "export/line_rules.hpp"
#include "export/record.hpp"

namespace tavrolin {

namespace {

// The bytes [offset, offset + into.size()) of `source`, whole: a short read at the end means the
// file shrank since it was opened.
void read_exactly(const ByteSource& source, std::uint64_t offset, std::span<char> into) {
  while (!into.empty()) {
    const std::size_t count = source.read_at(offset, into);
    if (count == 0) throw std::system_error(std::make_error_code(std::errc::io_error));
    offset += count;
    into = into.subspan(count);
  }
}

// A line longer than the readers take: the reading forwards tells it, at its own line. One that
// comes within its line end of the limit is left to it too.
struct LineTooLong {};
constexpr bool too_long(std::uint64_t line_bytes) {
  return line_bytes + 2 > kMaxLineLength;
}

// The lines of [floor, ceiling) from the last back to the first, each valid until the next is
// asked for. Only the line given and the block read before it are held.
class BackwardLines {
 public:
  struct Line {
    std::string_view text;  // without its line end
    std::uint64_t next;     // where the line after it begins
    bool unterminated;      // the file's last line, without a line end
  };

  BackwardLines(const ByteSource& source, std::uint64_t floor, std::uint64_t ceiling,
                std::size_t block)
      : source_(source), floor_(floor), end_(ceiling), bytes_begin_(ceiling), block_(block) {}

  // The line before those given; nullopt once the floor is reached.
  std::optional<Line> previous() {
    if (end_ <= floor_) return std::nullopt;
    const std::uint64_t next = end_;
    std::uint64_t content_end = end_;
    const char last = byte_at(end_ - 1);
    if (last == '\n') {
      --content_end;
      if (content_end > floor_ && byte_at(content_end - 1) == '\r') --content_end;
    } else if (last == '\r') {
      --content_end;
    }
    const bool unterminated = content_end == end_;
    const std::uint64_t start = line_start(content_end);
    if (too_long(content_end - start)) throw LineTooLong{};
    end_ = start;
    return Line{{bytes_.data() + (start - bytes_begin_), content_end - start}, next, unterminated};
  }

 private:
  char byte_at(std::uint64_t position) {
    while (position < bytes_begin_) read_block_below();
    return bytes_[position - bytes_begin_];
  }

  // Where the line that ends at `content_end` begins: after the line end before it, or at the
  // floor.
  std::uint64_t line_start(std::uint64_t content_end) {
    std::uint64_t searched = content_end;  // [searched, content_end) holds no line end
    for (;;) {
      const char* const from = bytes_.data();
      const char* const to = bytes_.data() + (searched - bytes_begin_);
      for (const char* at = to; at > from; --at) {
        if (at[-1] == '\n' || at[-1] == '\r') {
          return bytes_begin_ + static_cast<std::uint64_t>(at - bytes_.data());
        }
      }
      searched = bytes_begin_;
      if (too_long(content_end - searched)) throw LineTooLong{};
      if (searched <= floor_) return floor_;
      read_block_below();
    }
  }

  // Reads the bytes before those held, dropping those past the lines given: a block, or as many
  // as the line held up to a few MiB, so that a long line is not copied once a block.
  void read_block_below() {
    constexpr std::size_t kMostAtOnce = std::size_t{4} << 20;
    const auto kept = static_cast<std::size_t>(end_ - bytes_begin_);
    const std::size_t want = std::clamp(kept, block_, std::max(block_, kMostAtOnce));
    const std::uint64_t begin = bytes_begin_ - std::min<std::uint64_t>(want, bytes_begin_ - floor_);
    std::vector<char> bytes(static_cast<std::size_t>(bytes_begin_ - begin) + kept);
    read_exactly(source_, begin, std::span<char>(bytes).first(bytes.size() - kept));
    std::copy_n(bytes_.data(), kept, bytes.data() + (bytes.size() - kept));
    bytes_ = std::move(bytes);
    bytes_begin_ = begin;
  }

  const ByteSource& source_;
  const std::uint64_t floor_;
  std::uint64_t end_;  // where the line given last begins
  std::vector<char> bytes_;
  std::uint64_t bytes_begin_;  // the place of bytes_'s first in the file
  const std::size_t block_;
};

// 1 when `c` ends a line, `next` being the byte after it: an LF, or a CR that no LF follows.
// Without a branch, so that the counting loop below keeps to the vector units.
constexpr unsigned line_end_at(unsigned char c, unsigned char next) {
  return static_cast<unsigned>(c == '\n') |
         (static_cast<unsigned>(c == '\r') & static_cast<unsigned>(next != '\n'));
}

// The line ends of `bytes` whose byte after each is `after` (that of the next bytes, or none
// past the end): each LF, and each CR that no LF follows. Counted in runs short enough for a byte
// per lane of the vector units, which the compiler gives the fixed inner loop.
std::uint64_t line_ends_of(const unsigned char* bytes, std::size_t size) {
  constexpr std::size_t kLanes = 32;
  constexpr std::size_t kRun = kLanes * 255;  // a lane's count stays within a byte
  std::uint64_t total = 0;
  // The last byte is left to the caller, which knows the byte after it.
  const std::size_t whole = size - 1;
  for (std::size_t at = 0; at < whole;) {
    const std::size_t run = std::min(kRun, whole - at);
    const unsigned char* const p = bytes + at;
    std::array<std::uint8_t, kLanes> lanes{};
    std::size_t i = 0;
    for (; i + kLanes <= run; i += kLanes) {
      for (std::size_t k = 0; k < kLanes; ++k) {
        const unsigned char c = p[i + k];
        const unsigned char next = p[i + k + 1];
        lanes[k] = static_cast<std::uint8_t>(lanes[k] + line_end_at(c, next));
      }
    }
    for (const std::uint8_t lane : lanes) total += lane;
    for (; i < run; ++i) total += line_end_at(p[i], p[i + 1]);
    at += run;
  }
  return total;
}

bool passes(const RecordTest& test, std::string_view line) {
  Record record;
  record.assign(line);
  return test(record);
}

}  // namespace

std::optional<PassingTail> passing_tail(const ByteSource& source, std::uint64_t floor,
                                        std::uint64_t ceiling, const RecordTest& test,
                                        std::size_t block) {
  try {
    BackwardLines lines(source, floor, ceiling, std::max<std::size_t>(block, 1));
    // The file's last line without a line end waits for the record before it, which tells
    // whether it was cut short.
    std::optional<std::string> last;
    while (const std::optional<BackwardLines::Line> line = lines.previous()) {
      if (line->text.empty()) continue;
      if (line->unterminated) {
        last.emplace(line->text);
        continue;
      }
      if (last && !cut_short(*last, cell_count(line->text)) && !passes(test, *last)) {
        return PassingTail{ceiling, std::move(*last)};
      }
      last.reset();
      if (!passes(test, line->text)) return PassingTail{line->next, std::string(line->text)};
    }
  } catch (const RunError&) {
  } catch (const std::system_error&) {
  } catch (const LineTooLong&) {
  }
  return std::nullopt;
}

std::uint64_t line_ends_in(const ByteSource& source, std::uint64_t from, std::uint64_t to,
                           std::size_t block) {
  std::vector<char> bytes(std::max<std::size_t>(block, 1));
  std::uint64_t ends = 0;
  // The last byte of the bytes before, a CR whose line end the first byte here may finish.
  bool cr_before = false;
  while (from < to) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), to - from));
    read_exactly(source, from, std::span<char>(bytes).first(count));
    const auto* const read = reinterpret_cast<const unsigned char*>(bytes.data());
    if (cr_before && read[0] != '\n') ++ends;
    ends += line_ends_of(read, count);
    // A CR in the last byte waits for the byte after it; at `to` a line begins after it.
    cr_before = read[count - 1] == '\r';
    if (read[count - 1] == '\n') ++ends;
    from += count;
  }
  return ends + (cr_before ? 1 : 0);
}

}  // namespace tavrolin
