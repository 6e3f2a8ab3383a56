#include "checks/reading_checks.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/thread_budget.hpp"

namespace tavrolin {

namespace {

// Readings handed to the tests at a time, the records as many as their readings leave room for:
// about 256 KiB, whatever the width of the export, so that a few batches stay in the cache of the
// processors that test them and the hand-over costs next to nothing.
constexpr std::size_t kBatchReadings = std::size_t{32} * 1024;
constexpr unsigned kMostTesters = 2;

}  // namespace

CheckThreads check_threads_that_pay() {
  // The walk keeps a processor, the reading ahead shares the rest; two testers keep up with the
  // walk, where one alone held it back by half on a month of one-minute records of 20 stations.
  const unsigned processors = usable_processors();
  return {processors < 2 ? 0U : std::min(processors - 1, kMostTesters)};
}

ReadingChecks::ReadingChecks(const StationTable& stations, std::vector<QcLimits> limits,
                             QcSwitches tests, CheckThreads threads)
    : limits_(std::move(limits)),
      tests_(tests),
      series_(stations.nbstations() * kReadingCount),
      places_(tests_),
      tester_threads_(threads.count) {
  station_ids_ = stations.TabIdStations;
  const bool steps = tests_[QcTest::Step] || tests_[QcTest::Spike];
  const bool rain_counter = tests_[QcTest::RainRise] || tests_[QcTest::RainFall];
  for (std::size_t n = 0; n < stations.kinds.size(); ++n) {
    for_each_reading(stations.kinds[n], [&](Reading reading, std::size_t offset) {
      const QuantityLimits& limits = limits_[n][reading];
      const bool rain = reading == Reading::Rain;
      slots_.push_back(
          {.station = n,
           .reading = reading,
           .column = stations.TabNumColStations[n] + offset,
           .limits = &limits,
           .series = &series(n, reading),
           .step = !rain && steps && std::isfinite(limits.step_1min),
           .persistence = !rain && tests_[QcTest::Persistence] && limits.persistence_range >= 0,
           .neighbours =
               !rain && tests_[QcTest::Neighbours] && std::isfinite(limits.neighbours_shift),
           .rain_counter = rain && rain_counter,
           .one_minute = step_limits(limits, 1)});
    });
  }
  link_beside_slots();
}

// Whether a slot's readings go through some test. A slot that is in none, its tests switched
// off, costs nothing: it is left out before the first record, unless another slot looks at its
// readings.
bool ReadingChecks::tested(const Slot& slot) const {
  const bool days = slot.reading == Reading::Temperature && tests_[QcTest::Consistency];
  return tests_[QcTest::Range] || slot.step || slot.persistence || slot.neighbours ||
         slot.rain_counter || slot.rejects || days;
}

// Once the operator's word is in: the slots left out that no test needs, the rest shared among
// the testers.
void ReadingChecks::settle_slots() {
  slots_settled_ = true;
  std::vector<bool> kept(slots_.size());
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    if (!tested(slots_[s])) continue;
    kept[s] = true;
    if (slots_[s].humidity != kNoSlot) kept[slots_[s].humidity] = true;
    if (slots_[s].rain != kNoSlot) kept[slots_[s].rain] = true;
  }
  std::vector<Slot> slots;
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    if (kept[s]) slots.push_back(slots_[s]);
  }
  slots_ = std::move(slots);
  link_beside_slots();
  // Without a slot there is nothing for a tester's thread to do.
  own_threads_ = tester_threads_ > 0 && !slots_.empty();
  share_slots(tester_threads_);
  batch_records_ =
      std::max<std::size_t>(1, kBatchReadings / std::max<std::size_t>(1, slots_.size()));
}

// A temperature looks at its station's humidity (saturated air holds it steady), a humidity at
// its station's rain (whose onset saturates the air).
void ReadingChecks::link_beside_slots() {
  const auto slot_of = [&](std::size_t station, Reading reading) {
    for (std::size_t s = 0; s < slots_.size(); ++s) {
      if (slots_[s].station == station && slots_[s].reading == reading) return s;
    }
    return kNoSlot;
  };
  for (Slot& slot : slots_) {
    slot.humidity = slot.persistence && std::isfinite(slot.limits->persistence_saturated)
                        ? slot_of(slot.station, Reading::Humidity)
                        : kNoSlot;
    slot.rain =
        slot.step && slot.limits->step_in_rain > 0 ? slot_of(slot.station, Reading::Rain) : kNoSlot;
  }
}

// Each tester a run of slots of about the same length; one tester, on the caller's thread, when the
// tests have no thread of their own.
void ReadingChecks::share_slots(unsigned count) {
  const std::size_t shares =
      std::clamp<std::size_t>(count, 1, std::max<std::size_t>(1, slots_.size()));
  for (std::size_t t = 0; t < shares; ++t) {
    Tester& tester = testers_.emplace_back();
    tester.first_slot = slots_.size() * t / shares;
    tester.end_slot = slots_.size() * (t + 1) / shares;
  }
}

ReadingChecks::~ReadingChecks() {
  end_threads();
}

std::uint64_t ReadingChecks::check(const Record& record, const RecordStamp& stamp,
                                   std::string_view path, std::uint64_t line) {
  const std::uint64_t number = places_.size();
  if (!slots_settled_) settle_slots();
  const RecordPlaces::Placed placed = places_.add(stamp, path, line);
  taking_.records.push_back({placed.utc, placed.in_series});
  // Sized once: the batch's rows are written in place, never cleared.
  if (taking_.values.empty()) taking_.values.resize(batch_records_ * slots_.size());
  take_readings(record, taking_.values.data() + (taking_.records.size() - 1) * slots_.size());
  if (taking_.records.size() == batch_records_) hand_over();
  return number;
}

void ReadingChecks::check_day(std::size_t station, double min_value, std::uint64_t min_record,
                              double max_value, std::uint64_t max_record) {
  taking_.days.push_back(
      {taking_.records.size(), station, {min_value, 0, min_record}, {max_value, 0, max_record}});
}

void ReadingChecks::add(std::vector<QcFinding>& found, std::size_t station, Reading reading,
                        const Point& point, QcTest test, double limit, Flag flag) {
  QcFinding finding;
  finding.record = point.record;
  finding.station = station;
  finding.reading = reading;
  finding.value = point.value;
  finding.test = test;
  finding.limit = limit;
  finding.flag = flag;
  finding.ordinal = point.ordinal;
  found.push_back(finding);
}

void ReadingChecks::heed(OperatorWord word) {
  word_ = std::move(word);
  for (Slot& slot : slots_) {
    slot.rejects = std::ranges::any_of(word_.rejects, [&](const OperatorEntry& entry) {
      return entry.reading == slot.reading && entry.station_id == station_ids_[slot.station];
    });
  }
}

}  // namespace tavrolin
