#include <algorithm>
#include <cmath>
#include <utility>

#include "base/run_error.hpp"
#include "checks/reading_checks.hpp"

namespace tavrolin {

namespace {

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

// The readings of the record's slots. Read ahead, as the walk reads every reading, they are
// taken from there in one pass, and only a cell the reading ahead left to the record is read on
// its own.
void ReadingChecks::take_readings(const Record& record, double* values) {
  const Record::FoundReadings found = record.found_readings();
  if (const std::int32_t* ahead = ahead_of_slots(found)) {
    // Copied and tested in one pass over the readings ahead: testing the copy instead, just
    // stored, would wait on the stores of the copy.
    const std::size_t count = slots_.size();
    bool all_read = true;
    for (std::size_t s = 0; s < count; ++s) {
      const double reading = found.by_slot[ahead[s]];
      values[s] = reading;
      all_read &= Record::read_at_cut(reading);
    }
    if (all_read) return;
    for (std::size_t s = 0; s < count; ++s) {
      if (!Record::read_at_cut(values[s])) {
        values[s] = reading_or_none(found, record, slots_[s].column);
      }
    }
    return;
  }
  for (const Slot& slot : slots_) *values++ = reading_or_none(found, record, slot.column);
}

// Worked out again only when the reading ahead starts over with another list of its cells.
const std::int32_t* ReadingChecks::ahead_of_slots(const Record::FoundReadings& found) {
  if (found.by_slot == nullptr) return nullptr;
  if (found.slot_of_cell != ahead_order_.slot_of_cell ||
      found.slotted_cells != ahead_order_.slotted_cells) {
    ahead_order_.slot_of_cell = found.slot_of_cell;
    ahead_order_.slotted_cells = found.slotted_cells;
    ahead_order_.of_slot.clear();
    for (const Slot& slot : slots_) {
      if (slot.column >= found.slotted_cells || found.slot_of_cell[slot.column] < 0) break;
      ahead_order_.of_slot.push_back(found.slot_of_cell[slot.column]);
    }
    ahead_order_.every_slot = ahead_order_.of_slot.size() == slots_.size();
  }
  return ahead_order_.every_slot ? ahead_order_.of_slot.data() : nullptr;
}

std::uint64_t ReadingChecks::Handoff::waiting() const {
  return handed - *std::ranges::min_element(tested);
}

// The batch taken goes to the testers: to their threads once there is room for it, else tested
// here.
void ReadingChecks::hand_over() {
  if (!own_threads_) {
    test_batch(taking_, testers_.front());
  } else {
    if (!handoff_) {
      handoff_ = std::make_unique<Handoff>();
      handoff_->tested.assign(testers_.size(), 0);
      for (std::size_t t = 0; t < testers_.size(); ++t) {
        handoff_->threads.emplace_back([this, t] { run_tester(t); });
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
  taking_.first = places_.size();
}

void ReadingChecks::run_tester(std::size_t t) {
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
void ReadingChecks::end_threads() {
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

void ReadingChecks::test_batch(const Batch& batch, Tester& tester) const {
  for (std::size_t s = tester.first_slot; s < tester.end_slot; ++s) {
    test_slot(batch, s, tester.findings);
  }
}

// One slot's readings through the batch, in record order. A temperature's slot takes its
// station's days as they come between the records.
void ReadingChecks::test_slot(const Batch& batch, std::size_t s,
                              std::vector<QcFinding>& found) const {
  const Slot& slot = slots_[s];
  const bool tests_days = slot.reading == Reading::Temperature;
  auto day = batch.days.begin();
  const auto test_days_before = [&](std::size_t r) {
    for (; day != batch.days.end() && day->before == r; ++day) {
      if (day->station == slot.station) test_days_of(slot.station, *day, found);
    }
  };
  const std::size_t stride = slots_.size();
  for (std::size_t r = 0; r < batch.records.size(); ++r) {
    if (tests_days) test_days_before(r);
    const double* row = batch.values.data() + r * stride;
    const double value = row[s];
    if (std::isnan(value)) continue;
    const Batch::Taken& taken = batch.records[r];
    const std::uint64_t ordinal = ++slot.series->readings;
    const Beside beside{slot.humidity == kNoSlot ? NAN : row[slot.humidity],
                        slot.rain == kNoSlot ? NAN : row[slot.rain]};
    check_reading(slot, {value, taken.utc, batch.first + r, ordinal}, taken.in_series, beside,
                  found);
  }
  if (tests_days) test_days_before(batch.records.size());
}

}  // namespace tavrolin
