/*
 * Runs a reader's test over its chunk's records in line order and leaves the outcome in the chunk;
 * tests and records are indexed by reader, so readers share neither.
 */
#include "export/record_search.hpp"

#include <exception>
#include <string_view>

namespace tavrolin {

RecordSearch::RecordSearch(const std::function<RecordTest()>& make_test, unsigned readers)
    : records_(readers) {
  for (unsigned r = 0; r < readers; ++r) tests_.push_back(make_test());
}

void RecordSearch::use_lines(Chunk& chunk, unsigned reader) {
  const std::size_t lines = chunk.lines();
  // One past the last index, which stays when no record passes or throws.
  chunk.hit = lines;
  chunk.last_record = Chunk::kNone;
  chunk.test_error = nullptr;
  Record& record = records_[reader];
  const RecordTest& test = tests_[reader];
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string_view line = chunk.line(i);
    if (line.empty()) continue;
    record.assign(line, chunk.scan(i));
    try {
      if (test(record)) {
        chunk.hit = i;
        return;
      }
    } catch (...) {
      chunk.test_error = std::current_exception();
      chunk.hit = i;
      return;
    }
    // Not reached for the hit, so this stays before it.
    chunk.last_record = i;
  }
}

}  // namespace tavrolin
