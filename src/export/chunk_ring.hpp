#pragma once

// The ring of chunks an export is read in ahead of the walk, and the threads that read them: the
// one object that owns the parallel part of reading ahead. Workers take the next chunk in file
// order whose slot is free, read its bytes at its own offset, find its lines and hand it to the
// ring's use (a search, or the cells read as numbers); the walk takes the chunks back in file
// order and gives each slot back once past it. What lies across a chunk's edge is the walk's (see
// line_joiner.hpp).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/thread_budget.hpp"
#include "export/byte_source.hpp"
#include "export/record.hpp"
#include "export/structural_scan.hpp"

namespace tavrolin {

// One chunk of the export: its bytes with their separator and line-end bits, the lines that lie
// wholly within it, and what the ring's use found of them.
struct Chunk {
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  std::unique_ptr<char[]> text;  // filled by reads: never set up front
  std::size_t size = 0;
  std::vector<std::uint64_t> separators;
  std::vector<std::uint64_t> line_ends;
  bool has_line_end = false;
  std::size_t head_end = 0;  // the first line end; before it, the end of a line begun before
  std::vector<std::uint32_t> bounds;  // the lines within: line i is [bounds[2i], bounds[2i+1])
  std::size_t tail_begin = 0;         // after the last line end: the start of a line ended later
  std::optional<std::system_error> read_error;  // reading failed after the chunk's bytes
  bool last = false;

  // What the search found (record_search.hpp).
  std::size_t hit = 0;              // the first line within whose test passed or threw; else lines
  std::size_t last_record = kNone;  // the last line within, before `hit`, that is a record
  std::exception_ptr test_error;    // what the test of line `hit` threw
  // What the cells read found (cell_reading.hpp).
  std::vector<double> readings;
  std::vector<std::uint32_t> readings_at;  // line within i's slot s at readings_at[i] + s

  std::size_t lines() const { return bounds.size() / 2; }
  std::string_view line(std::size_t i) const {
    return {text.get() + bounds[2 * i], bounds[2 * i + 1] - bounds[2 * i]};
  }
  // The separator bits of line i within.
  BufferScan scan(std::size_t i) const { return {separators.data(), bounds[2 * i]}; }
};

// What is done with each chunk's lines once they are found, by the worker that read it or by the
// walk's thread: each use keeps the state of every reader apart.
class ChunkUse {
 public:
  virtual ~ChunkUse() = default;
  // `reader` numbers the workers from 0; the walk's thread is the last.
  virtual void use_lines(Chunk& chunk, unsigned reader) = 0;
  // Whether the readers tested the lines, so that the walk passes those that failed.
  virtual bool searches() const = 0;
  // What was read ahead of line i within the chunk; nothing by default.
  virtual LineReadings readings(const Chunk& chunk, std::size_t i) const;
};

class ChunkRing {
 public:
  // Where the reading starts: [begin, end) of `buffer`, bytes the reader read and did not hand
  // out, then `source` from where it stands.
  struct Input {
    std::vector<char> buffer;
    std::size_t begin = 0;
    std::size_t end = 0;
    const ByteSource* source = nullptr;
    bool source_ended = false;
  };

  // One worker for each thread of `workers`, which has one at least.
  ChunkRing(Input input, std::size_t chunk_bytes, ThreadShare workers);
  // Stops the workers and waits for them.
  ~ChunkRing();
  ChunkRing(const ChunkRing&) = delete;
  ChunkRing& operator=(const ChunkRing&) = delete;

  // The workers and the walk's thread.
  unsigned readers() const { return workers_ + 1; }
  // Starts the workers, which hand every chunk to `use`; it outlives them.
  void start(ChunkUse& use);

  // The walk's side, on its thread alone: the next chunk in file order, ready, taken until
  // give_back().
  Chunk& take();
  Chunk& taken() { return slot(taking_).chunk; }
  void give_back();

 private:
  enum class State { Free, Reading, Ready };
  struct Slot {
    State state = State::Free;
    Chunk chunk;
  };

  void stop();
  void work(unsigned worker);
  bool can_read();
  void read_next(std::unique_lock<std::mutex>& lock, unsigned reader);
  void fill(Chunk& chunk, std::uint64_t sequence) const;
  static void find_lines(Chunk& chunk);
  Slot& slot(std::uint64_t sequence) { return slots_[sequence % slots_.size()]; }

  std::vector<char> buffer_;
  std::size_t buffered_begin_;
  std::size_t buffered_;  // bytes of buffer_ from buffered_begin_
  const ByteSource& source_;
  std::uint64_t source_offset_;
  bool source_ended_;
  std::size_t chunk_bytes_;
  std::vector<Slot> slots_;
  unsigned workers_;
  ChunkUse* use_ = nullptr;

  std::mutex mutex_;
  std::condition_variable chunk_free_;   // the workers
  std::condition_variable chunk_ready_;  // the walk
  bool stopping_ = false;
  std::uint64_t next_to_read_ = 0;
  std::uint64_t end_ = std::numeric_limits<std::uint64_t>::max();  // no chunk past the last
  std::uint64_t wanted_ = 0;                                       // the walk waits for it
  std::uint64_t taking_ = 0;  // the walk's, touched by its thread alone

  ThreadShare share_;                 // outlives the threads it started
  std::vector<std::thread> threads_;  // last: started when everything else is in place
};

}  // namespace tavrolin
