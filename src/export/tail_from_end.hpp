#pragma once

// An export's last records found from its end: the lines read back a block at a time, under the
// same line rules as the readers forwards (CR LF, a lone LF, a lone CR, a last line cut short,
// the longest line), so that a search whose records come in time order reads none of the lines
// before the ones it wants; and the line ends of the bytes passed so counted, for the line
// numbers of those after them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "export/byte_source.hpp"
#include "export/record_search.hpp"

namespace tavrolin {

// The records at the end of an export that pass a test, and the record before them.
struct PassingTail {
  std::uint64_t start = 0;  // where the line after `before` begins
  std::string before;       // the last record that fails the test
};

// Bytes read back at a time.
inline constexpr std::size_t kTailBlock = std::size_t{64} * 1024;

// The records of [floor, ceiling) of `source` (floor the start of a line, ceiling the end of the
// file) read back from the end, each tested, up to the first that fails `test`: the records after
// it are those a search forwards would find from the first that passes, when the records stand
// in the order the test takes them. nullopt when it cannot be told without the lines before:
// every record down to `floor` passes or there is none, a line is longer than kMaxLineLength,
// the test throws (a record that is not dated), or a read fails. A last line without its line
// end that holds fewer cells than the record before it is no record, as forwards.
std::optional<PassingTail> passing_tail(const ByteSource& source, std::uint64_t floor,
                                        std::uint64_t ceiling, const RecordTest& test,
                                        std::size_t block = kTailBlock);

// The line ends in [from, to) of `source`, `to` the start of a line: a CR LF counts once. Throws
// std::system_error when a read fails, or when the bytes end before `to`. `block`: the bytes
// read at a time.
std::uint64_t line_ends_in(const ByteSource& source, std::uint64_t from, std::uint64_t to,
                           std::size_t block = std::size_t{256} * 1024);

}  // namespace tavrolin
