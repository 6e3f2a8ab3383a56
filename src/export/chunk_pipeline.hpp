#pragma once

// Reading an export on other threads, to search it for its first record that passes a test or to
// read its records' cells: workers read fixed chunks of the file, each at its own offset, find
// their lines and test their records or read their selected cells as numbers; the walk takes the
// lines back in file order, those that cross a chunk's edge put together on its own thread. What
// the walk sees (lines, line numbers, readings, the record found, a test's error and every
// reading error, and where each stands) is what reading on its own thread gives.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "export/byte_source.hpp"
#include "export/last_line.hpp"
#include "export/line_rules.hpp"
#include "export/record.hpp"
#include "export/structural_scan.hpp"

namespace tavrolin {

// How an export is read ahead of the walk on other threads.
struct ReadAheadSettings {
  unsigned workers = 0;  // 0: no reading ahead
  std::size_t chunk_bytes = std::size_t{64} * 1024;
};

// How many workers pay on this machine for an export of `bytes` bytes: none on one core or for a
// small file, where starting threads costs more than it gains.
unsigned read_ahead_workers(std::size_t bytes);

// Whether a record is the one searched for; may throw, which ends the search at that record.
using RecordTest = std::function<bool(const Record&)>;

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

  // `make_test` is called once for each worker, on this thread.
  ChunkPipeline(Start start, const std::function<RecordTest()>& make_test,
                const ReadAheadSettings& settings);
  // No search: the workers read the `columns` cells of every record as numbers (see
  // Record::plain_readings), for next_line() to hand out.
  ChunkPipeline(Start start, std::span<const std::size_t> columns,
                const ReadAheadSettings& settings);
  // Stops the threads and waits for them.
  ~ChunkPipeline();
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;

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
  enum class State { Free, Reading, Ready };
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  static constexpr std::uint32_t kNoReadings = std::numeric_limits<std::uint32_t>::max();
  struct Chunk {
    State state = State::Free;
    std::unique_ptr<char[]> text;  // filled by reads: never set up front
    std::size_t size = 0;
    std::vector<std::uint64_t> separators;
    std::vector<std::uint64_t> line_ends;
    bool has_line_end = false;
    std::size_t head_end = 0;  // the first line end; before it, the end of a line begun before
    std::vector<std::uint32_t> bounds;  // the lines within: line i is [bounds[2i], bounds[2i+1])
    std::vector<double> readings;
    std::vector<std::uint32_t> readings_at;  // line within i's slot s at readings_at[i] + s
    std::size_t tail_begin = 0;  // after the last line end: the start of a line ended later
    std::size_t hit = 0;         // the first line within whose test passed or threw; else lines
    std::size_t last_record = kNone;  // the last line within, before `hit`, that is a record
    std::exception_ptr test_error;    // what the test of line `hit` threw
    std::optional<std::system_error> read_error;  // reading failed after the chunk's bytes
    bool last = false;
  };

  // What is done with each chunk's lines once they are found, by the worker that read it or by
  // the walk's thread (reader number `workers_`): the pipeline's two uses, each keeping the state
  // of every reader apart.
  class Use {
   public:
    virtual ~Use() = default;
    virtual void use_lines(Chunk& chunk, unsigned reader) = 0;
    // Whether the readers tested the lines, so that the walk passes those that failed.
    virtual bool searches() const = 0;
    // What was read ahead of line i within the chunk; nothing by default.
    virtual LineReadings readings(const Chunk& chunk, std::size_t i) const;
  };
  class RecordSearch;
  class CellReading;

  void stop();
  ChunkPipeline(Start start, const ReadAheadSettings& settings);
  void start_workers();
  void work(unsigned worker);
  bool can_read();
  void read_next(std::unique_lock<std::mutex>& lock, unsigned reader);
  void fill(Chunk& chunk, std::uint64_t sequence) const;
  static void find_lines(Chunk& chunk);
  Chunk& slot(std::uint64_t sequence) { return chunks_[sequence % chunks_.size()]; }
  static std::size_t lines_within(const Chunk& chunk) { return chunk.bounds.size() / 2; }
  static std::string_view line_within(const Chunk& chunk, std::size_t i) {
    return {chunk.text.get() + chunk.bounds[2 * i], chunk.bounds[2 * i + 1] - chunk.bounds[2 * i]};
  }
  void pass_tested_lines(const Chunk& chunk);
  bool join_head(const Chunk& chunk);
  bool end_chunk();
  void take_chunk();
  void release_chunk();
  void add_to_joined(std::string_view bytes);

  std::string path_;
  std::vector<char> buffer_;
  std::size_t buffered_begin_;
  std::size_t buffered_;  // bytes of buffer_ from buffered_begin_
  const ByteSource& source_;
  std::uint64_t source_offset_;
  bool source_ended_;
  std::size_t chunk_bytes_;
  std::vector<Chunk> chunks_;
  unsigned workers_;
  std::unique_ptr<Use> use_;

  std::mutex mutex_;
  std::condition_variable chunk_free_;   // the workers
  std::condition_variable chunk_ready_;  // the walk
  bool stopping_ = false;
  std::uint64_t next_to_read_ = 0;
  std::uint64_t end_ = std::numeric_limits<std::uint64_t>::max();  // no chunk past the last
  std::uint64_t wanted_ = 0;                                       // the walk waits for it

  // The walk's side, touched by its thread alone.
  std::uint64_t taking_ = 0;
  bool holding_ = false;  // slot(taking_) is Ready and being taken from
  bool at_head_ = false;  // its first line end is not passed yet
  std::size_t within_ = 0;
  bool after_cr_;
  bool ended_ = false;
  bool searching_ = false;  // in search(): the lines the workers' tests passed need no look
  long line_number_;
  std::vector<char> joined_;  // a line across chunks, as far as it is known
  HeldLine held_;
  LastRecordCells* last_record_;
  long cut_line_ = 0;

  std::vector<std::thread> threads_;  // last: started when everything else is in place
};

}  // namespace tavrolin
