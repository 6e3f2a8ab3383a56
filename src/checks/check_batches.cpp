#include "checks/check_batches.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/run_error.hpp"

namespace tavrolin {

namespace {

// Readings handed to the tests at a time, the records as many as their readings leave room for:
// about 256 KiB, whatever the width of the export, so that a few batches stay in the cache of the
// processors that test them and the hand-over costs next to nothing.
constexpr std::size_t kBatchReadings = std::size_t{32} * 1024;

// A cell that is no number holds no reading here: only the walk's own reading of it may end
// the run.
double reading_or_none(const Record::FoundReadings& found, const Record& record,
                       std::size_t column) {
  try {
    return found.reading(record, column);
  } catch (const RunError&) {
    return NAN;
  }
}

}  // namespace

CheckBatches::~CheckBatches() {
  end_threads();
}

void CheckBatches::start(const SeriesTests& tests) {
  tests_ = &tests;
  columns_ = tests.columns();
  // Without a slot there is nothing for a tester's thread to do.
  own_threads_ = tester_threads_ > 0 && !columns_.empty();
  share_slots(tester_threads_);
  batch_records_ =
      std::max<std::size_t>(1, kBatchReadings / std::max<std::size_t>(1, columns_.size()));
}

// Each tester a run of slots of about the same length; one tester, on the caller's thread, when the
// tests have no thread of their own.
void CheckBatches::share_slots(unsigned count) {
  const std::size_t shares =
      std::clamp<std::size_t>(count, 1, std::max<std::size_t>(1, columns_.size()));
  for (std::size_t t = 0; t < shares; ++t) {
    Tester& tester = testers_.emplace_back();
    tester.first_slot = columns_.size() * t / shares;
    tester.end_slot = columns_.size() * (t + 1) / shares;
  }
}

void CheckBatches::take(const Record& record, const RecordPlaces::Placed& placed) {
  taking_.records.push_back({placed.utc, placed.in_series});
  const std::size_t slots = columns_.size();
  // Sized once: the batch's rows are written in place, never cleared.
  if (taking_.values.empty()) taking_.values.resize(batch_records_ * slots);
  take_readings(record, taking_.values.data() + (taking_.records.size() - 1) * slots);
  ++taken_;
  if (taking_.records.size() == batch_records_) hand_over();
}

void CheckBatches::take_day(const RecordBatch::Day& day) {
  taking_.days.push_back(day);
  taking_.days.back().before = taking_.records.size();
}

std::vector<QcFinding> CheckBatches::finish() {
  hand_over();
  end_threads();
  if (handoff_ && handoff_->failure) std::rethrow_exception(handoff_->failure);
  std::vector<QcFinding> found;
  for (Tester& tester : testers_) {
    found.insert(found.end(), tester.findings.begin(), tester.findings.end());
    tester.findings = {};
  }
  return found;
}

// The readings of the record's slots. Read ahead, as the walk reads every reading, they are
// taken from there in one pass, and only a cell the reading ahead left to the record is read on
// its own.
void CheckBatches::take_readings(const Record& record, double* values) {
  const Record::FoundReadings found = record.found_readings();
  if (const std::int32_t* ahead = ahead_of_slots(found)) {
    // Copied and tested in one pass over the readings ahead: testing the copy instead, just
    // stored, would wait on the stores of the copy.
    const std::size_t count = columns_.size();
    bool all_read = true;
    for (std::size_t s = 0; s < count; ++s) {
      const double reading = found.by_slot[ahead[s]];
      values[s] = reading;
      all_read &= Record::read_at_cut(reading);
    }
    if (all_read) return;
    for (std::size_t s = 0; s < count; ++s) {
      if (!Record::read_at_cut(values[s])) {
        values[s] = reading_or_none(found, record, columns_[s]);
      }
    }
    return;
  }
  for (const std::size_t column : columns_) *values++ = reading_or_none(found, record, column);
}

// Worked out again only when the reading ahead starts over with another list of its cells.
const std::int32_t* CheckBatches::ahead_of_slots(const Record::FoundReadings& found) {
  if (found.by_slot == nullptr) return nullptr;
  if (found.slot_of_cell != ahead_order_.slot_of_cell ||
      found.slotted_cells != ahead_order_.slotted_cells) {
    ahead_order_.slot_of_cell = found.slot_of_cell;
    ahead_order_.slotted_cells = found.slotted_cells;
    ahead_order_.of_slot.clear();
    for (const std::size_t column : columns_) {
      if (column >= found.slotted_cells || found.slot_of_cell[column] < 0) break;
      ahead_order_.of_slot.push_back(found.slot_of_cell[column]);
    }
    ahead_order_.every_slot = ahead_order_.of_slot.size() == columns_.size();
  }
  return ahead_order_.every_slot ? ahead_order_.of_slot.data() : nullptr;
}

std::uint64_t CheckBatches::Handoff::waiting() const {
  return handed - *std::ranges::min_element(tested);
}

// The batch taken goes to the testers: to their threads once there is room for it, else tested
// here.
void CheckBatches::hand_over() {
  if (!own_threads_) {
    test_batch(taking_, testers_.front());
  } else {
    if (!handoff_) {
      handoff_ = std::make_unique<Handoff>();
      handoff_->tested.assign(testers_.size(), 0);
      for (std::size_t t = 0; t < testers_.size(); ++t) {
        handoff_->threads.push_back(testers_share_.start([this, t] { run_tester(t); }));
      }
    }
    Handoff& handoff = *handoff_;
    std::unique_lock lock(handoff.mutex);
    if (handoff.waiting() == kBatchesHanded) {
      handoff.walk_waits = true;
      handoff.to_walk.wait(lock,
                           [&] { return handoff.waiting() < kBatchesHanded || handoff.failure; });
      handoff.walk_waits = false;
    }
    if (handoff.failure) std::rethrow_exception(handoff.failure);
    std::swap(taking_, handoff.batches[handoff.handed % kBatchesHanded]);
    ++handoff.handed;
    // Waking a tester costs the walk a system call: the testers are woken once a few batches
    // wait, which they then work through in one go, and always before the walk waits for room.
    if (handoff.waiting() >= kBatchesWaking) handoff.to_testers.notify_all();
  }
  taking_.clear();
  taking_.first = taken_;
}

void CheckBatches::run_tester(std::size_t t) {
  Handoff& handoff = *handoff_;
  try {
    for (std::uint64_t tested = 0;; ++tested) {
      {
        std::unique_lock lock(handoff.mutex);
        handoff.tested[t] = tested;
        if (handoff.walk_waits) handoff.to_walk.notify_one();
        handoff.to_testers.wait(lock, [&] { return handoff.handed > tested || handoff.ended; });
        if (handoff.handed == tested) return;
      }
      // The walk's thread leaves a batch alone until every tester is done with it.
      test_batch(handoff.batches[tested % kBatchesHanded], testers_[t]);
    }
  } catch (...) {
    const std::scoped_lock lock(handoff.mutex);
    if (!handoff.failure) handoff.failure = std::current_exception();
    handoff.to_walk.notify_one();
  }
}

// Once every batch has been tested; after a failure, at once.
void CheckBatches::end_threads() {
  if (!handoff_) return;
  {
    const std::scoped_lock lock(handoff_->mutex);
    handoff_->ended = true;
    handoff_->to_testers.notify_all();
  }
  for (std::thread& thread : handoff_->threads) {
    if (thread.joinable()) thread.join();
  }
}

void CheckBatches::test_batch(const RecordBatch& batch, Tester& tester) const {
  for (std::size_t s = tester.first_slot; s < tester.end_slot; ++s) {
    tests_->test_slot(batch, s, tester.findings);
  }
}

}  // namespace tavrolin
