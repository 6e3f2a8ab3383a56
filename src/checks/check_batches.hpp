#pragma once

// The batches of records that the walk's thread takes down and the series tests go through: the
// readings of a record taken from where the reading ahead left them, the batches handed to the
// testers' threads a few at a time, each tester a run of the slots, or tested on the walk's
// thread when the tests have no thread of their own.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/thread_budget.hpp"
#include "checks/qc_finding.hpp"
#include "checks/record_places.hpp"
#include "checks/series_tests.hpp"
#include "export/record.hpp"

namespace tavrolin {

class CheckBatches {
 public:
  // On the threads of `testers`, a share of the run's budget; none: on the caller's thread.
  explicit CheckBatches(ThreadShare testers)
      : tester_threads_(testers.count()), testers_share_(std::move(testers)) {}
  // Moved only before start() or after finish(): the testers' threads work on this one.
  CheckBatches(CheckBatches&&) = default;
  CheckBatches& operator=(CheckBatches&&) = default;
  CheckBatches(const CheckBatches&) = delete;
  CheckBatches& operator=(const CheckBatches&) = delete;
  ~CheckBatches();

  // Before the first record: the batches are tested by `tests`, which stays where it is until
  // finish().
  void start(const SeriesTests& tests);
  bool started() const { return tests_ != nullptr; }

  // The walk's next record, placed as `placed`.
  void take(const Record& record, const RecordPlaces::Placed& placed);
  // A finished day of an ISS station, between the records taken before and after it.
  void take_day(const RecordBatch::Day& day);

  // Tests the last batch and ends the testers' threads: what the testers found, tester by tester.
  // Rethrows what ended a tester's thread.
  std::vector<QcFinding> finish();

 private:
  // One thread's share of the tests: a run of the slots, and what it found. Each reading is
  // tested by one tester alone, in the order of its records, so that the findings of a reading
  // come in the same order however the slots are shared.
  struct Tester {
    std::size_t first_slot = 0, end_slot = 0;
    std::vector<QcFinding> findings;
  };
  // The batches handed from the walk's thread to the testers, a few at a time: a tester may fall
  // behind for a while, as when the walk's records go by fast, without holding the walk up.
  static constexpr std::size_t kBatchesHanded = 8;
  static constexpr std::size_t kBatchesWaking = 4;
  struct Handoff {
    std::mutex mutex;
    std::condition_variable to_testers;  // a batch handed over, or the end
    std::condition_variable to_walk;     // room for a batch, or a failure
    bool walk_waits = false;
    std::array<RecordBatch, kBatchesHanded> batches;  // batch n in batches[n % kBatchesHanded]
    std::uint64_t handed = 0;                         // batches handed over so far
    std::vector<std::uint64_t> tested;                // by tester, the batches it is done with
    bool ended = false;                               // no more batches
    std::exception_ptr failure;                       // what ended a tester's thread
    std::vector<std::thread> threads;  // last: started once everything else is in place

    // Batches handed over that a tester is not done with yet.
    std::uint64_t waiting() const;
  };

  void take_readings(const Record& record, double* values);
  // Where each slot's reading stands among the readings ahead; nullptr when some slot's is not.
  const std::int32_t* ahead_of_slots(const Record::FoundReadings& found);
  void share_slots(unsigned count);
  void hand_over();
  void run_tester(std::size_t t);
  void end_threads();
  void test_batch(const RecordBatch& batch, Tester& tester) const;

  const SeriesTests* tests_ = nullptr;
  std::vector<std::size_t> columns_;  // by slot
  // The walk's thread fills `taking_`; the testers work through the batch handed over, on their
  // threads when there are any, started with the first batch.
  std::vector<Tester> testers_;
  unsigned tester_threads_ = 0;
  ThreadShare testers_share_;  // the testers' threads, once they start
  bool own_threads_ = false;
  std::size_t batch_records_ = 1;
  std::uint64_t taken_ = 0;  // records
  RecordBatch taking_;
  // Where each slot's reading stands among the readings ahead of this list of cells, when every
  // slot's cell is read ahead.
  struct AheadOrder {
    const std::int32_t* slot_of_cell = nullptr;
    std::size_t slotted_cells = 0;
    std::vector<std::int32_t> of_slot;  // by slot
    bool every_slot = false;
  };
  AheadOrder ahead_order_;
  std::unique_ptr<Handoff> handoff_;
};

}  // namespace tavrolin
