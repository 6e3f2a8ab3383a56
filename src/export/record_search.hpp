#pragma once

// The search of an export ahead of the walk, for its first record that passes a test: the
// previous month's, whose records are only dated up to the first past a limit. Each reader tests
// its chunk's records with a test of its own up to the first that passes or throws, so that the
// walk passes the lines before it at once and looks at that one alone.

#include <functional>
#include <vector>

#include "export/chunk_ring.hpp"
#include "export/record.hpp"

namespace tavrolin {

// Whether a record is the one searched for; may throw, which ends the search at that record.
using RecordTest = std::function<bool(const Record&)>;

class RecordSearch final : public ChunkUse {
 public:
  // `make_test` is called once for each reader, on this thread.
  RecordSearch(const std::function<RecordTest()>& make_test, unsigned readers);

  void use_lines(Chunk& chunk, unsigned reader) override;
  bool searches() const override { return true; }

 private:
  std::vector<RecordTest> tests_;
  std::vector<Record> records_;
};

}  // namespace tavrolin
