#include "export/chunk_pipeline.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/run_error.hpp"
#include "base/thread_budget.hpp"
#include "export/cell_reading.hpp"

namespace tavrolin {

namespace {

// Below this an export is read on the walk's own thread: a month of records every five minutes
// for a few stations holds about this much, and reads in milliseconds.
constexpr std::size_t kSmallExport = std::size_t{4} * 1024 * 1024;
// Three workers keep up with the walk; more only add threads to wake on a busy machine (measured
// 5 to 10 per cent slower with six).
constexpr unsigned kMostWorkers = 3;
// One worker alone does not pay: on two processors the walk and the thread that read for it took
// turns and lost (see the README), and on four, beside the checks' two testers, it read a month
// of one-minute records of 20 stations in the same time for 5 per cent more processor time.
constexpr unsigned kFewestWorkers = 2;

}  // namespace

ThreadShare ReadAheadSettings::take_workers() const {
  if (budget == nullptr) return ThreadShare::unbudgeted(workers);
  ThreadShare taken = budget->take(workers);
  if (taken.count() < kFewestWorkers) return {};
  return taken;
}

unsigned read_ahead_workers(std::size_t bytes, unsigned processors) {
  if (processors < 1 + kFewestWorkers || bytes < kSmallExport) return 0;
  return std::min(processors - 1, kMostWorkers);
}

ChunkPipeline::ChunkPipeline(Start start, const ReadAheadSettings& settings, ThreadShare workers)
    : path_(start.path),
      ring_({std::move(start.buffer), start.begin, start.end, start.source, start.source_ended},
            settings.chunk_bytes, std::move(workers)),
      joiner_(std::move(start.path), start.after_cr),
      line_number_(start.line_number),
      last_record_(start.last_record) {}

ChunkPipeline::ChunkPipeline(Start start, const std::function<RecordTest()>& make_test,
                             const ReadAheadSettings& settings, ThreadShare workers)
    : ChunkPipeline(std::move(start), settings, std::move(workers)) {
  use_ = std::make_unique<RecordSearch>(make_test, ring_.readers());
  ring_.start(*use_);
}

ChunkPipeline::ChunkPipeline(Start start, std::span<const std::size_t> columns,
                             const ReadAheadSettings& settings, ThreadShare workers)
    : ChunkPipeline(std::move(start), settings, std::move(workers)) {
  use_ = std::make_unique<CellReading>(columns, ring_.readers());
  ring_.start(*use_);
}

void ChunkPipeline::take_chunk() {
  ring_.take();
  holding_ = true;
  at_head_ = true;
  within_ = 0;
}

void ChunkPipeline::release_chunk() {
  const Chunk& chunk = ring_.taken();
  held_.keep_out_of(chunk.text.get(), chunk.size);
  last_record_->before_losing(chunk.text.get(), chunk.size);
  ring_.give_back();
  holding_ = false;
}

HeldLine ChunkPipeline::take_held() {
  // The bytes change hands, so that a long line is never held twice.
  joiner_.give_room_to(held_);
  held_.own();
  return std::move(held_);
}

// Past the chunk's lines: the start of the line its last line end leaves open is kept, a read
// error thrown, the chunk given back. True when it was the last.
bool ChunkPipeline::end_chunk() {
  const Chunk& chunk = ring_.taken();
  joiner_.join_tail(chunk, held_, *last_record_, line_number_);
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
    const Chunk& chunk = ring_.taken();
    if (at_head_) {
      at_head_ = false;
      if (joiner_.join_head(chunk, line_number_)) {
        ++line_number_;
        return Line{joiner_.line(), {}, {}};
      }
    }
    if (searching_) pass_tested_lines(chunk);
    if (within_ < chunk.lines()) {
      const std::size_t i = within_++;
      ++line_number_;
      return Line{chunk.line(i), chunk.scan(i), use_->readings(chunk, i)};
    }
    if (end_chunk()) {
      // The last line, without a line end.
      if (joiner_.line().empty()) return std::nullopt;
      ++line_number_;
      return Line{joiner_.line(), {}, {}, true};
    }
  }
}

// The lines within that the workers' tests passed are passed at once, the last record among them
// held.
void ChunkPipeline::pass_tested_lines(const Chunk& chunk) {
  if (within_ >= chunk.hit) return;
  if (chunk.last_record != Chunk::kNone && chunk.last_record >= within_) {
    held_.hold(chunk.line(chunk.last_record));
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
      const Chunk& chunk = ring_.taken();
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
