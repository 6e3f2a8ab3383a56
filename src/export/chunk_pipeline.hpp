#pragma once

// Reading an export on other threads, to search it for its first record that passes a test or to
// read its records' cells: the walk's side of the reading ahead. The ring's workers read fixed
// chunks of the file, each at its own offset, find their lines and search them or read their
// cells (chunk_ring.hpp, record_search.hpp, cell_reading.hpp); this takes the lines back in file
// order, those that cross a chunk's edge put together (line_joiner.hpp). What the walk sees
// (lines, line numbers, readings, the record found, a test's error and every reading error, and
// where each stands) is what reading on its own thread gives.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/byte_source.hpp"
#include "export/chunk_ring.hpp"
#include "export/last_line.hpp"
#include "export/line_joiner.hpp"
#include "export/line_rules.hpp"
#include "export/record.hpp"
#include "export/record_search.hpp"
#include "export/structural_scan.hpp"

namespace tavrolin {

// How an export is read ahead of the walk on other threads.
struct ReadAheadSettings {
  unsigned workers = 0;  // 0: no reading ahead; the most, with a budget
  std::size_t chunk_bytes = std::size_t{64} * 1024;
  // Whence the workers come: as many of `workers` as it has free when the reading ahead starts,
  // none when too few are free to pay. None: `workers` threads of their own, as a test asks.
  ThreadBudget* budget = nullptr;

  // The workers' threads, taken.
  ThreadShare take_workers() const;
};

// How many workers pay on `processors` processors for an export of `bytes` bytes: none on one
// or two processors or for a small file, where starting threads costs more than it gains.
unsigned read_ahead_workers(std::size_t bytes, unsigned processors);

class ChunkPipeline {
 public:
  // Where the reader stands when the search takes over: the bytes it read and has not handed
  // out yet, the rest of its source, and the lines handed out.
  struct Start {
    std::string path;  // names the file in errors
    std::vector<char> buffer;
    std::size_t begin = 0;  // [begin, end) of `buffer` is unread
    std::size_t end = 0;
    bool after_cr = false;  // the last line handed out ended with a CR: a LF next is its end too
    const ByteSource* source = nullptr;
    bool source_ended = false;
    long line_number = 0;
    // The reader's count of the record it handed out last, told before a chunk's bytes go.
    LastRecordCells* last_record = nullptr;
  };

  // `make_test` is called once for each reader, on this thread.
  ChunkPipeline(Start start, const std::function<RecordTest()>& make_test,
                const ReadAheadSettings& settings, ThreadShare workers);
  // No search: the workers read the `columns` cells of every record as numbers (see
  // Record::plain_readings), for next_line() to hand out.
  ChunkPipeline(Start start, std::span<const std::size_t> columns,
                const ReadAheadSettings& settings, ThreadShare workers);

  // The next line, valid until the next line is taken, with its separator bits and the readings
  // of its columns (none for a line put together across chunks, nor when searching); nullopt at
  // the end. Throws RunError, located, for a read error or a line longer than kMaxLineLength.
  struct Line {
    std::string_view text;
    BufferScan separators;      // words == nullptr: none
    LineReadings readings;      // readings == nullptr: none
    bool unterminated = false;  // the file's last line, which has no line end

    // Gives `record` the line with whatever was found of it ahead.
    void assign_to(Record& record) const {
      if (readings.readings != nullptr) {
        record.assign(text, separators, readings);
      } else if (separators.words != nullptr) {
        record.assign(text, separators);
      } else {
        record.assign(text);
      }
    }
  };
  std::optional<Line> next_line();

  // Reads records until one passes `test` (on the workers, their own tests), which is left in
  // `record`; false at the end, and at a last line cut short, which is not tested. A test that
  // throws ends the search at that record's line.
  bool search(Record& record, const RecordTest& test);
  // The number of the last line when the search found it cut short; 0 otherwise.
  long cut_short_line() const { return cut_line_; }

  long line_number() const { return line_number_; }
  // The last record before the one found, or before the end; empty when there was none.
  std::string_view held() const { return held_.line(); }
  // The held line, in room of its own.
  HeldLine take_held();

 private:
  ChunkPipeline(Start start, const ReadAheadSettings& settings, ThreadShare workers);
  void take_chunk();
  void pass_tested_lines(const Chunk& chunk);
  bool end_chunk();
  void release_chunk();

  std::string path_;
  // Before the ring, whose workers use it: they are stopped first.
  std::unique_ptr<ChunkUse> use_;
  ChunkRing ring_;
  LineJoiner joiner_;

  bool holding_ = false;  // a chunk is taken from the ring and being taken from
  bool at_head_ = false;  // its first line end is not passed yet
  std::size_t within_ = 0;
  bool ended_ = false;
  bool searching_ = false;  // in search(): the lines the workers' tests passed need no look
  long line_number_;
  HeldLine held_;
  LastRecordCells* last_record_;
  long cut_line_ = 0;
};

}  // namespace tavrolin
