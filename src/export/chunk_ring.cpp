#include "export/chunk_ring.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "export/line_rules.hpp"

namespace tavrolin {

LineReadings ChunkUse::readings(const Chunk& /*chunk*/, std::size_t /*i*/) const {
  return {};
}

ChunkRing::ChunkRing(Input input, std::size_t chunk_bytes, ThreadShare workers)
    : buffer_(std::move(input.buffer)),
      buffered_begin_(input.begin),
      buffered_(input.end - input.begin),
      source_(*input.source),
      source_offset_(input.source->position()),
      source_ended_(input.source_ended),
      chunk_bytes_(std::max<std::size_t>(chunk_bytes, 1)),
      slots_(workers.count() + 3),
      workers_(std::max(workers.count(), 1U)),
      share_(std::move(workers)) {
  for (Slot& slot : slots_) {
    Chunk& chunk = slot.chunk;
    chunk.text = std::make_unique_for_overwrite<char[]>(chunk_bytes_);
    chunk.separators.resize(words_for(chunk_bytes_) + 1);
    chunk.line_ends.resize(chunk.separators.size());
  }
}

void ChunkRing::start(ChunkUse& use) {
  use_ = &use;
  try {
    for (unsigned w = 0; w < workers_; ++w)
      threads_.push_back(share_.start([this, w] { work(w); }));
  } catch (...) {
    stop();
    throw;
  }
}

ChunkRing::~ChunkRing() {
  stop();
}

void ChunkRing::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  chunk_free_.notify_all();
  chunk_ready_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

// A worker: the next chunk in file order whose slot the walk has given back, read, cut into lines
// and handed to the use. Chunks are read at their own offsets, so that the reading too is shared
// out.
void ChunkRing::work(unsigned worker) {
  std::unique_lock lock(mutex_);
  for (;;) {
    chunk_free_.wait(lock, [&] { return stopping_ || can_read(); });
    if (stopping_) return;
    read_next(lock, worker);
  }
}

bool ChunkRing::can_read() {
  return next_to_read_ < end_ && slot(next_to_read_).state == State::Free;
}

// Reads the next chunk, cuts it into lines and hands it to the use; `lock` is released meanwhile.
void ChunkRing::read_next(std::unique_lock<std::mutex>& lock, unsigned reader) {
  const std::uint64_t sequence = next_to_read_++;
  Slot& read = slot(sequence);
  read.state = State::Reading;
  const bool another = can_read();
  lock.unlock();
  if (another) chunk_free_.notify_one();
  fill(read.chunk, sequence);
  find_lines(read.chunk);
  use_->use_lines(read.chunk, reader);
  lock.lock();
  if (read.chunk.last) end_ = std::min(end_, sequence + 1);
  read.state = State::Ready;
  if (wanted_ == sequence) chunk_ready_.notify_one();
}

// The bytes of the chunk: first what the reader had buffered, then the source from where the
// reader stood. A chunk that comes out short is the last; one whose reading failed keeps the bytes
// read before.
void ChunkRing::fill(Chunk& chunk, std::uint64_t sequence) const {
  const std::uint64_t at = sequence * chunk_bytes_;
  char* const into = chunk.text.get();
  chunk.size = 0;
  chunk.read_error.reset();
  if (at < buffered_) {
    chunk.size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_bytes_, buffered_ - at));
    std::memcpy(into, buffer_.data() + buffered_begin_ + at, chunk.size);
  }
  bool failed = false;
  try {
    while (chunk.size < chunk_bytes_ && !source_ended_) {
      const std::uint64_t from = source_offset_ + (at + chunk.size - buffered_);
      const std::size_t count =
          source_.read_at(from, std::span<char>(into + chunk.size, chunk_bytes_ - chunk.size));
      if (count == 0) break;
      chunk.size += count;
    }
  } catch (const std::system_error& error) {
    chunk.read_error = error;
    failed = true;
  }
  chunk.last = failed || chunk.size < chunk_bytes_;
}

// Line ends as the reader finds them: CR LF, a lone LF or a lone CR. The first and the last line
// end of the chunk are kept apart, since the bytes around them belong to lines that the chunks
// before and after hold a part of.
void ChunkRing::find_lines(Chunk& chunk) {
  const char* const text = chunk.text.get();
  const std::size_t size = chunk.size;
  scan_structure(text, size, chunk.separators.data(), chunk.line_ends.data());
  const std::uint64_t* const line_ends = chunk.line_ends.data();
  chunk.bounds.clear();
  chunk.head_end = next_set_bit(line_ends, 0, size);
  chunk.has_line_end = chunk.head_end < size;
  std::size_t begin = chunk.has_line_end ? after_line_end(text, chunk.head_end, size) : size;
  for (;;) {
    const std::size_t end = next_set_bit(line_ends, begin, size);
    if (end == size) break;
    chunk.bounds.push_back(static_cast<std::uint32_t>(begin));
    chunk.bounds.push_back(static_cast<std::uint32_t>(end));
    begin = after_line_end(text, end, size);
  }
  chunk.tail_begin = begin;
}

Chunk& ChunkRing::take() {
  Slot& taken = slot(taking_);
  // Rather than sleep until a worker is done, the walk reads a chunk itself while there is one to
  // read: a wake-up for every chunk would cost more than the workers save.
  std::unique_lock lock(mutex_);
  wanted_ = taking_;
  while (taken.state != State::Ready) {
    if (can_read()) {
      read_next(lock, workers_);
    } else {
      chunk_ready_.wait(lock);
    }
  }
  return taken.chunk;
}

void ChunkRing::give_back() {
  {
    const std::lock_guard lock(mutex_);
    slot(taking_).state = State::Free;
  }
  chunk_free_.notify_one();
  ++taking_;
}

}  // namespace tavrolin
