#include "export/read_ahead.hpp"

#include <sched.h>

#include <algorithm>

#include "export/record.hpp"

namespace tavrolin {

namespace {

// Below this an export is read on the walk's own thread: a month of records every five minutes
// for a few stations holds about this much, and reads in milliseconds.
constexpr std::size_t kSmallExport = std::size_t{4} * 1024 * 1024;
// Three workers keep up with the walk; more only add threads to wake on a busy machine (measured
// 5 to 10 per cent slower with six).
constexpr unsigned kMostWorkers = 3;

// The processors this process may run on (as taskset sets them), at least one.
unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

}  // namespace

unsigned read_ahead_workers(std::size_t bytes) {
  const unsigned processors = usable_processors();
  if (processors < 2 || bytes < kSmallExport) return 0;
  // On two processors the walk, the reading thread and one worker take turns and lose (see the
  // README); the reading thread needs a fraction of a processor.
  if (processors < 3) return 0;
  return std::min(processors - 1, kMostWorkers);
}

ReadAhead::ReadAhead(std::function<std::optional<std::string_view>()> next_line,
                     std::span<const std::size_t> columns, const ReadAheadSettings& settings)
    : next_line_(std::move(next_line)),
      columns_(columns.begin(), columns.end()),
      chunk_bytes_(std::max<std::size_t>(settings.chunk_bytes, 1)),
      chunks_(settings.workers + 3) {
  const std::size_t cells =
      columns_.empty() ? 0 : *std::max_element(columns_.begin(), columns_.end()) + 1;
  slot_of_cell_.assign(cells, -1);
  for (std::size_t s = 0; s < columns_.size(); ++s) {
    slot_of_cell_[columns_[s]] = static_cast<std::int32_t>(s);
  }
  for (Chunk& chunk : chunks_) chunk.text.reserve(chunk_bytes_);
  try {
    threads_.emplace_back(&ReadAhead::read_lines, this);
    for (unsigned w = 0; w < std::max(settings.workers, 1U); ++w) {
      threads_.emplace_back(&ReadAhead::parse_chunks, this);
    }
  } catch (...) {
    stop();
    throw;
  }
}

ReadAhead::~ReadAhead() {
  stop();
}

void ReadAhead::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_asked_.store(true, std::memory_order_relaxed);
  chunk_free_.notify_all();
  chunk_filled_.notify_all();
  chunk_ready_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

// The reading thread: whole lines in file order, a chunk at a time, each chunk waiting for its
// buffer to be given back by the walk. The lines are those, and the errors where, that reading on
// the walk's thread would give: the same reader does the reading.
void ReadAhead::read_lines() {
  for (std::uint64_t sequence = 0;; ++sequence) {
    Chunk& chunk = slot(sequence);
    {
      std::unique_lock lock(mutex_);
      chunk_free_.wait(lock, [&] { return stopping_ || chunk.state == State::Free; });
      if (stopping_) return;
    }
    chunk.text.clear();
    chunk.begins.assign(1, 0);
    chunk.error = nullptr;
    chunk.last = false;
    try {
      while (chunk.text.size() < chunk_bytes_ && !stop_asked_.load(std::memory_order_relaxed)) {
        const auto line = next_line_();
        if (!line) {
          chunk.last = true;
          break;
        }
        chunk.text.insert(chunk.text.end(), line->begin(), line->end());
        chunk.begins.push_back(static_cast<std::uint32_t>(chunk.text.size()));
      }
    } catch (...) {
      chunk.error = std::current_exception();
      chunk.last = true;
    }
    {
      const std::lock_guard lock(mutex_);
      chunk.state = State::Filled;
      filled_ = sequence + 1;
    }
    chunk_filled_.notify_one();
    if (chunk.last) return;
  }
}

void ReadAhead::parse_chunks() {
  std::vector<std::uint64_t> line_ends;
  Record record;
  record.select_columns(columns_);
  for (;;) {
    Chunk* chunk = nullptr;
    {
      std::unique_lock lock(mutex_);
      chunk_filled_.wait(lock, [&] { return stopping_ || next_to_parse_ < filled_; });
      if (stopping_) return;
      chunk = &slot(next_to_parse_++);
      chunk->state = State::Parsing;
    }
    parse(*chunk, record, line_ends);
    {
      const std::lock_guard lock(mutex_);
      chunk->state = State::Ready;
    }
    chunk_ready_.notify_one();
  }
}

// Every line of the chunk cut as the walk's reader cuts it, and its selected cells that hold a
// plain number or the missing marker read; the others are left to the walk, which reads them,
// errors included, only where it needs them.
void ReadAhead::parse(Chunk& chunk, Record& record, std::vector<std::uint64_t>& line_ends) const {
  const std::size_t words = words_for(chunk.text.size()) + 1;
  chunk.separators.resize(words);
  line_ends.resize(words);
  scan_structure(chunk.text.data(), chunk.text.size(), chunk.separators.data(), line_ends.data());
  const std::size_t lines = chunk.begins.size() - 1;
  const std::size_t slots = columns_.size();
  chunk.readings.resize(lines * slots);
  for (std::size_t i = 0; i < lines; ++i) {
    const std::uint32_t begin = chunk.begins[i];
    record.assign({chunk.text.data() + begin, chunk.begins[i + 1] - begin},
                  {chunk.separators.data(), begin});
    record.plain_readings(columns_, chunk.readings.data() + i * slots);
  }
}

std::optional<AheadLine> ReadAhead::next() {
  for (;;) {
    if (ended_) return std::nullopt;
    Chunk& chunk = slot(taking_);
    if (!holding_) {
      std::unique_lock lock(mutex_);
      chunk_ready_.wait(lock, [&] { return chunk.state == State::Ready; });
      holding_ = true;
      line_ = 0;
    }
    if (line_ + 1 < chunk.begins.size()) {
      const std::size_t i = line_++;
      const std::uint32_t begin = chunk.begins[i];
      const std::size_t slots = columns_.size();
      return AheadLine{{chunk.text.data() + begin, chunk.begins[i + 1] - begin},
                       {chunk.separators.data(), begin},
                       {chunk.readings.data() + i * slots, &slot_of_cell_}};
    }
    if (chunk.last) {
      ended_ = true;
      if (chunk.error) std::rethrow_exception(chunk.error);
      return std::nullopt;
    }
    {
      const std::lock_guard lock(mutex_);
      chunk.state = State::Free;
    }
    chunk_free_.notify_one();
    holding_ = false;
    ++taking_;
  }
}

}  // namespace tavrolin
