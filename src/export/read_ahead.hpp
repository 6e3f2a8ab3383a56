#pragma once

// Reading an export ahead of the walk on other threads: one thread reads the lines in file order
// into a fixed number of chunk buffers, workers cut each chunk's records and read their selected
// cells as numbers, and the walk takes the lines back in file order. What the walk sees (lines,
// line numbers, readings, errors and where they stand) is what a reading on its own thread gives.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "export/record.hpp"
#include "export/structural_scan.hpp"

namespace tavrolin {

struct ReadAheadSettings {
  unsigned workers = 0;  // 0: no reading ahead
  std::size_t chunk_bytes = std::size_t{64} * 1024;
};

// How many workers pay on this machine for an export of `bytes` bytes: none on one core or for a
// small file, where starting threads costs more than it gains.
unsigned read_ahead_workers(std::size_t bytes);

// One line handed to the walk: the text, valid until the next line is taken, its separator bits
// and its readings.
struct AheadLine {
  std::string_view text;
  BufferScan separators;
  LineReadings readings;
};

class ReadAhead {
 public:
  // `next_line` gives the lines in file order, nullopt at the end, and may throw; it runs on the
  // reading thread alone. `columns` are the cells read as numbers.
  ReadAhead(std::function<std::optional<std::string_view>()> next_line,
            std::span<const std::size_t> columns, const ReadAheadSettings& settings);
  // Stops the threads and waits for them.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next line, nullopt at the end; rethrows, after the lines before it, what reading threw.
  std::optional<AheadLine> next();

 private:
  enum class State { Free, Filled, Parsing, Ready };
  struct Chunk {
    State state = State::Free;
    std::uint64_t sequence = 0;
    std::vector<char> text;             // the lines back to back, without their line ends
    std::vector<std::uint32_t> begins;  // where each line begins; one more, the end
    std::vector<std::uint64_t> separators;
    std::vector<double> readings;  // line i, slot s at i * slots + s
    std::exception_ptr error;      // thrown after the chunk's lines
    bool last = false;
  };

  void stop();
  void read_lines();
  void parse_chunks();
  void parse(Chunk& chunk, Record& record, std::vector<std::uint64_t>& line_ends) const;
  Chunk& slot(std::uint64_t sequence) { return chunks_[sequence % chunks_.size()]; }

  std::function<std::optional<std::string_view>()> next_line_;
  std::vector<std::size_t> columns_;
  std::vector<std::int32_t> slot_of_cell_;
  std::size_t chunk_bytes_;
  std::vector<Chunk> chunks_;

  std::mutex mutex_;
  // One for each kind of waiter, so that a change wakes only the thread it lets go on: a wake-up
  // that finds nothing to do costs two switches on a busy machine.
  std::condition_variable chunk_free_;    // the reading thread
  std::condition_variable chunk_filled_;  // the workers
  std::condition_variable chunk_ready_;   // the walk
  bool stopping_ = false;
  std::atomic<bool> stop_asked_{false};  // read without the lock between lines
  std::uint64_t next_to_parse_ = 0;      // chunks before it are parsed or being parsed
  std::uint64_t filled_ = 0;             // chunks before it are filled

  // The walk's side, touched by its thread alone.
  std::uint64_t taking_ = 0;  // the chunk the lines are taken from
  std::size_t line_ = 0;      // the next line of that chunk
  bool holding_ = false;      // that chunk is Ready and being taken from
  bool ended_ = false;

  std::vector<std::thread> threads_;  // last: started when everything else is in place
};

}  // namespace tavrolin
