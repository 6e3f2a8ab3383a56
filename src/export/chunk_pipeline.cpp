#include "export/chunk_pipeline.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/run_error.hpp"
#include "base/thread_budget.hpp"

namespace tavrolin {

namespace {

// Below this an export is read on the walk's own thread: a month of records every five minutes
// for a few stations holds about this much, and reads in milliseconds.
constexpr std::size_t kSmallExport = std::size_t{4} * 1024 * 1024;
// Three workers keep up with the walk; more only add threads to wake on a busy machine (measured
// 5 to 10 per cent slower with six).
constexpr unsigned kMostWorkers = 3;

}  // namespace

unsigned read_ahead_workers(std::size_t bytes) {
  const unsigned processors = usable_processors();
  if (processors < 2 || bytes < kSmallExport) return 0;
  // On two processors the walk and the threads that read for it took turns and lost (see the
  // README).
  if (processors < 3) return 0;
  return std::min(processors - 1, kMostWorkers);
}

ChunkPipeline::ChunkPipeline(Start start, const ReadAheadSettings& settings)
    : path_(std::move(start.path)),
      buffer_(std::move(start.buffer)),
      buffered_begin_(start.begin),
      buffered_(start.end - start.begin),
      source_(*start.source),
      source_offset_(start.source->position()),
      source_ended_(start.source_ended),
      chunk_bytes_(std::max<std::size_t>(settings.chunk_bytes, 1)),
      chunks_(settings.workers + 3),
      workers_(std::max(settings.workers, 1U)),
      after_cr_(start.after_cr),
      line_number_(start.line_number),
      last_record_(start.last_record) {
  for (Chunk& chunk : chunks_) {
    chunk.text = std::make_unique_for_overwrite<char[]>(chunk_bytes_);
    chunk.separators.resize(words_for(chunk_bytes_) + 1);
    chunk.line_ends.resize(chunk.separators.size());
  }
}

// Searching: each reader tests its chunk's records up to the first that passes or throws, with a
// test of its own.
class ChunkPipeline::RecordSearch final : public ChunkPipeline::Use {
 public:
  RecordSearch(const std::function<RecordTest()>& make_test, unsigned readers) : records_(readers) {
    for (unsigned r = 0; r < readers; ++r) tests_.push_back(make_test());
  }

  void use_lines(Chunk& chunk, unsigned reader) override {
    Record& record = records_[reader];
    const RecordTest& test = tests_[reader];
    const std::size_t lines = lines_within(chunk);
    for (std::size_t i = 0; i < lines; ++i) {
      const std::string_view line = line_within(chunk, i);
      if (line.empty()) continue;
      record.assign(line, {chunk.separators.data(), chunk.bounds[2 * i]});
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
      chunk.last_record = i;
    }
  }
  bool searches() const override { return true; }

 private:
  std::vector<RecordTest> tests_;
  std::vector<Record> records_;
};

// Reading cells: each reader reads the selected cells of its chunk's lines that hold a plain
// number or the missing marker; the others are left to the walk, which reads them, errors
// included, only where it needs them. A line shorter than the number of columns is left to the
// walk whole, so that the readings stay within a few times the chunk's bytes, however short its
// lines.
class ChunkPipeline::CellReading final : public ChunkPipeline::Use {
 public:
  CellReading(std::span<const std::size_t> columns, unsigned readers)
      : columns_(columns.begin(), columns.end()), records_(readers) {
    const std::size_t cells =
        columns_.empty() ? 0 : *std::max_element(columns_.begin(), columns_.end()) + 1;
    slot_of_cell_.assign(cells, -1);
    for (std::size_t s = 0; s < columns_.size(); ++s) {
      slot_of_cell_[columns_[s]] = static_cast<std::int32_t>(s);
    }
    for (Record& record : records_) record.select_columns(columns_);
  }

  void use_lines(Chunk& chunk, unsigned reader) override {
    Record& record = records_[reader];
    const std::size_t lines = lines_within(chunk);
    const std::size_t slots = columns_.size();
    chunk.readings_at.resize(lines);
    std::size_t used = 0;
    for (std::size_t i = 0; i < lines; ++i) {
      const std::string_view line = line_within(chunk, i);
      if (line.size() < slots) {
        chunk.readings_at[i] = kNoReadings;
        continue;
      }
      chunk.readings_at[i] = static_cast<std::uint32_t>(used);
      used += slots;
      if (chunk.readings.size() < used) chunk.readings.resize(used);
      record.assign(line, {chunk.separators.data(), chunk.bounds[2 * i]});
      record.plain_readings(columns_, chunk.readings.data() + chunk.readings_at[i]);
    }
  }
  bool searches() const override { return false; }
  LineReadings readings(const Chunk& chunk, std::size_t i) const override {
    if (chunk.readings_at[i] == kNoReadings) return {};
    return {chunk.readings.data() + chunk.readings_at[i], &slot_of_cell_};
  }

 private:
  std::vector<std::size_t> columns_;
  std::vector<std::int32_t> slot_of_cell_;
  std::vector<Record> records_;
};

LineReadings ChunkPipeline::Use::readings(const Chunk& /*chunk*/, std::size_t /*i*/) const {
  return {};
}

ChunkPipeline::ChunkPipeline(Start start, const std::function<RecordTest()>& make_test,
                             const ReadAheadSettings& settings)
    : ChunkPipeline(std::move(start), settings) {
  // One more reader than workers: the walk's own reading.
  use_ = std::make_unique<RecordSearch>(make_test, workers_ + 1);
  start_workers();
}

ChunkPipeline::ChunkPipeline(Start start, std::span<const std::size_t> columns,
                             const ReadAheadSettings& settings)
    : ChunkPipeline(std::move(start), settings) {
  use_ = std::make_unique<CellReading>(columns, workers_ + 1);
  start_workers();
}

void ChunkPipeline::start_workers() {
  try {
    for (unsigned w = 0; w < workers_; ++w) threads_.emplace_back(&ChunkPipeline::work, this, w);
  } catch (...) {
    stop();
    throw;
  }
}

ChunkPipeline::~ChunkPipeline() {
  stop();
}

void ChunkPipeline::stop() {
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

// A worker: the next chunk in file order whose buffer the walk has given back, read, cut into
// lines and its records tested or their cells read. Chunks are read at their own offsets, so that
// the reading too is shared out.
void ChunkPipeline::work(unsigned worker) {
  std::unique_lock lock(mutex_);
  for (;;) {
    chunk_free_.wait(lock, [&] { return stopping_ || can_read(); });
    if (stopping_) return;
    read_next(lock, worker);
  }
}

bool ChunkPipeline::can_read() {
  return next_to_read_ < end_ && slot(next_to_read_).state == State::Free;
}

// Reads the next chunk, cuts it into lines and tests its records or reads their cells; `lock` is
// released meanwhile.
void ChunkPipeline::read_next(std::unique_lock<std::mutex>& lock, unsigned reader) {
  const std::uint64_t sequence = next_to_read_++;
  Chunk& chunk = slot(sequence);
  chunk.state = State::Reading;
  const bool another = can_read();
  lock.unlock();
  if (another) chunk_free_.notify_one();
  fill(chunk, sequence);
  find_lines(chunk);
  use_->use_lines(chunk, reader);
  lock.lock();
  if (chunk.last) end_ = std::min(end_, sequence + 1);
  chunk.state = State::Ready;
  if (wanted_ == sequence) chunk_ready_.notify_one();
}

// The bytes of the chunk: first what the reader had buffered, then the source from where the
// reader stood. A chunk that comes out short is the last; one whose reading failed keeps the bytes
// read before.
void ChunkPipeline::fill(Chunk& chunk, std::uint64_t sequence) const {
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
void ChunkPipeline::find_lines(Chunk& chunk) {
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
  chunk.hit = lines_within(chunk);
  chunk.last_record = kNone;
  chunk.test_error = nullptr;
}

void ChunkPipeline::take_chunk() {
  Chunk& chunk = slot(taking_);
  {
    // Rather than sleep until a worker is done, the walk reads a chunk itself while there is one
    // to read: a wake-up for every chunk would cost more than the workers save.
    std::unique_lock lock(mutex_);
    wanted_ = taking_;
    while (chunk.state != State::Ready) {
      if (can_read()) {
        read_next(lock, workers_);
      } else {
        chunk_ready_.wait(lock);
      }
    }
  }
  holding_ = true;
  at_head_ = true;
  within_ = 0;
}

void ChunkPipeline::release_chunk() {
  Chunk& chunk = slot(taking_);
  held_.keep_out_of(chunk.text.get(), chunk.size);
  last_record_->before_losing(chunk.text.get(), chunk.size);
  {
    const std::lock_guard lock(mutex_);
    chunk.state = State::Free;
  }
  chunk_free_.notify_one();
  holding_ = false;
  ++taking_;
}

// The line across chunks grows by `bytes`; past the longest line it ends the reading there, as
// the reader would. Its room grows at most to that line, never to twice it (a vector's reserve
// takes what it is asked for, a string's may double).
void ChunkPipeline::add_to_joined(std::string_view bytes) {
  const std::size_t size = joined_.size() + bytes.size();
  if (size > kMaxLineLength) throw line_too_long(path_, line_number_ + 1);
  if (size > joined_.capacity()) {
    joined_.reserve(std::min(std::max(size, 2 * joined_.capacity()), kMaxLineLength));
  }
  joined_.insert(joined_.end(), bytes.begin(), bytes.end());
}

HeldLine ChunkPipeline::take_held() {
  // The bytes change hands, so that a long line is never held twice.
  held_.take_room_of(joined_);
  held_.own();
  return std::move(held_);
}

// The line that the chunk's first line end closes, put together with its start in the chunks
// before; false when the chunk holds no line end, or only the LF of a CR LF begun before.
bool ChunkPipeline::join_head(const Chunk& chunk) {
  at_head_ = false;
  if (!chunk.has_line_end) {
    add_to_joined({chunk.text.get(), chunk.size});
    return false;
  }
  if (after_cr_ && chunk.head_end == 0 && ends_cr_lf({chunk.text.get(), chunk.size})) return false;
  add_to_joined({chunk.text.get(), chunk.head_end});
  return true;
}

// Past the chunk's lines: the start of the line its last line end leaves open is kept, a read
// error thrown, the chunk given back. True when it was the last.
bool ChunkPipeline::end_chunk() {
  const Chunk& chunk = slot(taking_);
  if (chunk.has_line_end) {
    // A line held there keeps its bytes, which change hands rather than be copied.
    held_.take_room_of(joined_);
    last_record_->before_losing(joined_.data(), joined_.size());
    joined_.clear();
    add_to_joined({chunk.text.get() + chunk.tail_begin, chunk.size - chunk.tail_begin});
  }
  if (chunk.size != 0) after_cr_ = ends_with_lone_cr(chunk.text.get(), chunk.size - 1, chunk.size);
  if (chunk.read_error) {
    ended_ = true;
    throw read_failed(*chunk.read_error, path_, line_number_ + 1);
  }
  ended_ = chunk.last;
  release_chunk();
  return ended_;
}

std::optional<ChunkPipeline::Line> ChunkPipeline::next_line() {
  for (;;) {
    if (!holding_) {
      if (ended_) return std::nullopt;
      take_chunk();
    }
    const Chunk& chunk = slot(taking_);
    if (at_head_ && join_head(chunk)) {
      ++line_number_;
      return Line{{joined_.data(), joined_.size()}, {}, {}};
    }
    if (searching_) pass_tested_lines(chunk);
    if (within_ < lines_within(chunk)) {
      const std::size_t i = within_++;
      ++line_number_;
      return Line{line_within(chunk, i),
                  {chunk.separators.data(), chunk.bounds[2 * i]},
                  use_->readings(chunk, i)};
    }
    if (end_chunk()) {
      // The last line, without a line end.
      if (joined_.empty()) return std::nullopt;
      ++line_number_;
      return Line{{joined_.data(), joined_.size()}, {}, {}, true};
    }
  }
}

// The lines within that the workers' tests passed are passed at once, the last record among them
// held.
void ChunkPipeline::pass_tested_lines(const Chunk& chunk) {
  if (within_ >= chunk.hit) return;
  if (chunk.last_record != kNone && chunk.last_record >= within_) {
    held_.hold(line_within(chunk, chunk.last_record));
  }
  line_number_ += static_cast<long>(chunk.hit - within_);
  within_ = chunk.hit;
}

bool ChunkPipeline::search(Record& record, const RecordTest& test) {
  // Reading the cells ahead, the workers test nothing: the walk tests every record.
  searching_ = use_->searches();
  for (;;) {
    const auto line = next_line();
    if (!line) break;
    if (line->text.empty()) continue;
    if (line->unterminated &&
        cut_short(line->text, held_.line().empty() ? 0 : cell_count(held_.line()))) {
      cut_line_ = line_number_;
      break;
    }
    line->assign_to(record);
    bool found = false;
    if (line->separators.words != nullptr && searching_) {
      // A line within, past the ones passed: the one the workers' test stopped at.
      const Chunk& chunk = slot(taking_);
      if (chunk.test_error) std::rethrow_exception(chunk.test_error);
      found = true;
    } else {
      found = test(record);
    }
    if (found) {
      held_.hold({});
      searching_ = false;
      return true;
    }
    held_.hold(line->text);
  }
  searching_ = false;
  return false;
}

}  // namespace tavrolin
