#include "checks/reading_checks.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>
#include <utility>

#include "base/calendar.hpp"
#include "base/day_windows.hpp"
#include "base/instant.hpp"
#include "base/integer.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "base/thread_budget.hpp"

namespace tavrolin {

namespace {

constexpr std::int64_t kMinutesPerDay = Days{1} / Minutes{1};
// The gauge's counter restarts when the rain's window does.
constexpr std::int64_t kRainDayStart = kRainWindow.start.count();
constexpr double kTolerance = kRoundingTolerance;
// Readings handed to the tests at a time, the records as many as their readings leave room for:
// about 256 KiB, whatever the width of the export, so that a few batches stay in the cache of the
// processors that test them and the hand-over costs next to nothing.
constexpr std::size_t kBatchReadings = std::size_t{32} * 1024;
constexpr unsigned kMostTesters = 2;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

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

// The rain day of an instant: J from 06 UTC of day J.
std::int64_t rain_day_of(std::int64_t utc) {
  return floor_div(utc - kRainDayStart, kMinutesPerDay);
}

int hour_of(std::int64_t legal_minutes) {
  return static_cast<int>(floor_div(legal_minutes, 60) -
                          floor_div(legal_minutes, kMinutesPerDay) * 24);
}

}  // namespace

namespace {

// The order of the findings: by record, then station and quantity, the worst first.
auto finding_key(const QcFinding& f) {
  return std::make_tuple(f.record, f.station, f.reading, -static_cast<int>(f.flag));
}

}  // namespace

std::string iso_date_time(const RecordPlace& place) {
  if (!place.stamped()) return {};
  const std::int64_t day = floor_div(place.legal_minutes, kMinutesPerDay);
  const auto minutes = static_cast<int>(place.legal_minutes - day * kMinutesPerDay);
  const CivilDateTime date = civil_from_days(day);
  std::string text = std::to_string(date.year);
  text += '-';
  append_two_digits(text, date.month);
  text += '-';
  append_two_digits(text, date.day);
  text += 'T';
  append_two_digits(text, minutes / 60);
  text += ':';
  append_two_digits(text, minutes % 60);
  text += place.offset < 0 ? '-' : '+';
  append_two_digits(text, std::abs(place.offset));
  text += ":00";
  return text;
}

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
      own_threads_(threads.count > 0) {
  station_ids_ = stations.TabIdStations;
  for (std::size_t n = 0; n < stations.kinds.size(); ++n) {
    for_each_reading(stations.kinds[n], [&](Reading reading, std::size_t offset) {
      const QuantityLimits& limits = limits_[n][reading];
      slots_.push_back({.station = n,
                        .reading = reading,
                        .column = stations.TabNumColStations[n] + offset,
                        .limits = &limits,
                        .series = &series(n, reading),
                        .step = reading != Reading::Rain && std::isfinite(limits.step_1min),
                        .persistence = reading != Reading::Rain && tests_[QcTest::Persistence] &&
                                       limits.persistence_range >= 0,
                        .neighbours = reading != Reading::Rain && tests_[QcTest::Neighbours] &&
                                      std::isfinite(limits.neighbours_shift),
                        .one_minute = step_limits(limits, 1)});
    });
  }
  link_beside_slots();
  share_slots(threads.count);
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
    if (slot.persistence && std::isfinite(slot.limits->persistence_saturated)) {
      slot.humidity = slot_of(slot.station, Reading::Humidity);
    }
    if (slot.step && slot.limits->step_in_rain > 0)
      slot.rain = slot_of(slot.station, Reading::Rain);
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

RecordPlace ReadingChecks::place_of(const RecordStamp& stamp, std::string_view path,
                                    std::uint64_t line) {
  if (files_.empty() || files_.back() != path) files_.emplace_back(path);
  RecordPlace place;
  place.file = static_cast<std::uint16_t>(files_.size() - 1);
  place.line = static_cast<std::uint32_t>(line);
  if (stamp.real) {
    place.legal_minutes = stamp.day * kMinutesPerDay + stamp.minutes;
    place.offset = static_cast<std::int8_t>(day_of(stamp).offset);
  }
  return place;
}

// The day of a real stamp: its offset and its clock change, worked out again only for another
// day.
const DayOfStamps& ReadingChecks::day_of(const RecordStamp& stamp) {
  if (day_.known && day_.day == stamp.day) return day_;
  day_.known = true;
  day_.day = stamp.day;
  day_.offset = static_cast<std::int8_t>(stamp.offset);
  day_.clock_change = clock_change_on(stamp.day);
  return day_;
}

// The summary decides the offset per whole day; the logger's clock changes at 01 UTC. The checks
// take the logger's, so that the night of a change is no gap of an hour and no hour of overlap:
// from 02:00 to 03:00 on the last Sunday of March, back from 03:00 to 02:00 on the last Sunday
// of October, the repeated hour being winter time once the stamps have gone back.
int ReadingChecks::logger_offset(const RecordPlace& place) const {
  return stamp_offset(day_.clock_change, hour_of(place.legal_minutes),
                      repeated_hour_day_ == day_.day, place.offset);
}

// The hour the autumn repeats begins where a stamp of its hour goes back from the one before,
// once a night.
void ReadingChecks::note_repeated_hour(const RecordPlace& place) {
  const std::int64_t before = std::exchange(last_legal_, place.legal_minutes);
  if (before == RecordPlace::kNoStamp || place.legal_minutes >= before) return;
  const std::int64_t day = floor_div(place.legal_minutes, kMinutesPerDay);
  const bool repeated_hour = day == floor_div(before, kMinutesPerDay) &&
                             hour_of(place.legal_minutes) == kClockChangeLegalHour &&
                             hour_of(before) == kClockChangeLegalHour &&
                             day_.clock_change == ClockChange::Back && repeated_hour_day_ != day;
  if (repeated_hour) repeated_hour_day_ = day;
}

// Sets the place's offset to the logger's. On the logger's clock a record comes after the latest
// one before it; one stamped as that one, right after it, is the same record written again; one
// stamped earlier goes back, and so does every record after it until the stamps pass the latest
// again, as a block of records written a second time does.
ReadingChecks::RecordOrder ReadingChecks::order_of(RecordPlace& place, std::uint64_t number) {
  note_repeated_hour(place);
  place.offset = static_cast<std::int8_t>(logger_offset(place));
  const std::int64_t utc = place.utc_minutes();
  if (!latest_record_ || utc > latest_utc_) {
    latest_utc_ = utc;
    latest_record_ = number;
    going_back_ = false;
    return RecordOrder::InOrder;
  }
  const bool again = utc == latest_utc_ && !going_back_;
  going_back_ = !again;
  return again ? RecordOrder::Duplicate : RecordOrder::Back;
}

// A record written again holds no reading of its own: an error, whose readings count nowhere.
void ReadingChecks::flag_record(std::uint64_t number, RecordOrder order) {
  const QcTest test = order == RecordOrder::Duplicate ? QcTest::Duplicate : QcTest::TimeOrder;
  if (!tests_[test]) return;
  QcFinding finding;
  finding.record = number;
  finding.station = kNoStation;
  finding.test = test;
  finding.flag = test == QcTest::Duplicate ? Flag::Error : Flag::Suspect;
  finding.before = *latest_record_;
  finding.ordinal = number + 1;
  record_findings_.push_back(finding);
}

std::uint64_t ReadingChecks::check(const Record& record, const RecordStamp& stamp,
                                   std::string_view path, std::uint64_t line) {
  const std::uint64_t number = places_.size();
  RecordPlace place = place_of(stamp, path, line);
  const RecordOrder order = place.stamped() ? order_of(place, number) : RecordOrder::InOrder;
  places_.push_back(place);
  if (order != RecordOrder::InOrder) flag_record(number, order);
  // A record out of order, written again or without a stamp is no neighbour of the readings
  // around it.
  taking_.records.push_back(
      {place.utc_minutes(), place.stamped() && order == RecordOrder::InOrder});
  // Sized once: the batch's rows are written in place, never cleared.
  if (taking_.values.empty()) taking_.values.resize(batch_records_ * slots_.size());
  take_readings(record, taking_.values.data() + (taking_.records.size() - 1) * slots_.size());
  if (taking_.records.size() == batch_records_) hand_over();
  return number;
}

// The readings of the record's slots. Read ahead in the order of the slots, as the walk reads
// every reading, they are taken in one copy, and only a cell the reading ahead left to the
// record is read on its own.
void ReadingChecks::take_readings(const Record& record, double* values) {
  const Record::FoundReadings found = record.found_readings();
  if (read_ahead_in_slot_order(found)) {
    // Copied and tested in one pass over the readings ahead: testing the copy instead, just
    // stored, would wait on the stores of the copy.
    const std::size_t count = slots_.size();
    bool all_read = true;
    for (std::size_t s = 0; s < count; ++s) {
      const double reading = found.by_slot[s];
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
bool ReadingChecks::read_ahead_in_slot_order(const Record::FoundReadings& found) {
  if (found.by_slot == nullptr) return false;
  if (found.slot_of_cell != ahead_order_.slot_of_cell ||
      found.slotted_cells != ahead_order_.slotted_cells) {
    std::size_t s = 0;
    const bool same = std::ranges::all_of(slots_, [&](const Slot& slot) {
      return slot.column < found.slotted_cells &&
             found.slot_of_cell[slot.column] == static_cast<std::int32_t>(s++);
    });
    ahead_order_ = {found.slot_of_cell, found.slotted_cells, same};
  }
  return ahead_order_.same;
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

void ReadingChecks::test_days_of(std::size_t station, const Batch::Day& day,
                                 std::vector<QcFinding>& found) const {
  if (!tests_[QcTest::Consistency] || std::isnan(day.min.value) || std::isnan(day.max.value) ||
      day.min.value <= day.max.value) {
    return;
  }
  add(found, station, Reading::Temperature, day.min, QcTest::Consistency, day.max.value,
      Flag::Suspect);
  add(found, station, Reading::Temperature, day.max, QcTest::Consistency, day.min.value,
      Flag::Suspect);
}

void ReadingChecks::check_reading(const Slot& slot, const Point& point, bool in_series,
                                  const Beside& beside, std::vector<QcFinding>& found) const {
  if (slot.rejects) reject(slot, point, found);
  const QuantityLimits& limits = *slot.limits;
  // A reading out of range is no neighbour either: the one after it is not a step back.
  if (point.value < limits.minimum || point.value > limits.maximum) {
    if (tests_[QcTest::Range]) {
      const double bound = point.value < limits.minimum ? limits.minimum : limits.maximum;
      add(found, slot.station, slot.reading, point, QcTest::Range, bound, Flag::Error);
    }
    return;
  }
  if (!in_series) return;
  Series& s = *slot.series;
  if (slot.neighbours) add_to_hour(s, point);
  if (slot.reading == Reading::Rain) {
    rain_counter(s, limits, slot.station, point, found);
    return;
  }
  if (slot.step) step_and_spike(slot, point, beside.rain, found);
  if (slot.persistence) {
    persistence(s, limits, slot.station, slot.reading, point, beside.humidity, found);
  }
}

// The step test flags the later reading of a step; a reading that departs from both its
// neighbours in opposite directions is a spike instead, and the step back to the next reading
// is then no fault of that one. A reading is settled once the next one has come. A rise while
// the station's rain counter rises, over its gap or the next, has the limit of rain's onset.
void ReadingChecks::step_and_spike(const Slot& slot, const Point& point, double rain,
                                   std::vector<QcFinding>& found) const {
  Series& s = *slot.series;
  const std::size_t station = slot.station;
  const Reading reading = slot.reading;
  Step step;
  const bool tested =
      s.pending && point.utc >= s.pending->utc &&
      static_cast<double>(point.utc - s.pending->utc) <= slot.limits->step_max_gap_minutes;
  // Rain over the gap: the counter higher than at the reading before (it only falls at its
  // restart, or with a fault, which the rain tests flag).
  const bool wet = rain > s.rain_at_pending;
  const double in_rain = slot.limits->step_in_rain;
  if (tested && wet && s.pending_step.change > 0 && !exceeds(s.pending_step.change, in_rain)) {
    s.pending_step.flag = Flag::None;
    s.pending_step.suspect_limit = in_rain;
  }
  if (tested) {
    step.change = point.value - s.pending->value;
    const std::int64_t gap = point.utc - s.pending->utc;
    if (gap > 1 && gap != s.gap) {
      s.gap = gap;
      s.gap_limits = step_limits(*slot.limits, static_cast<double>(gap));
    }
    const StepLimits limit = wet && step.change > 0 ? StepLimits{in_rain, in_rain}
                             : gap <= 1             ? slot.one_minute
                                                    : s.gap_limits;
    step.suspect_limit = limit.suspect;
    const Step& into = s.pending_step;
    const bool spike = tests_[QcTest::Spike] && into.exceeded() && step.exceeded() &&
                       (step.change > 0) != (into.change > 0);
    if (spike) {
      add(found, station, reading, *s.pending, QcTest::Spike, into.suspect_limit, Flag::Error);
      s.pending_step.flag = Flag::None;
      step = {};  // the step back
    } else if (tests_[QcTest::Step] && exceeds(step.change, limit.error)) {
      step.flag = Flag::Error;
      step.flag_limit = limit.error;
    } else if (tests_[QcTest::Step] && step.exceeded()) {
      step.flag = Flag::Suspect;
      step.flag_limit = limit.suspect;
    }
  }
  settle_pending(s, station, reading, found);
  s.pending = point;
  s.pending_step = step;
  if (!std::isnan(rain)) s.rain_at_pending = rain;
}

void ReadingChecks::settle_pending(Series& s, std::size_t station, Reading reading,
                                   std::vector<QcFinding>& found) {
  if (s.pending && s.pending_step.flag != Flag::None) {
    add(found, station, reading, *s.pending, QcTest::Step, s.pending_step.flag_limit,
        s.pending_step.flag);
  }
  s.pending_step.flag = Flag::None;
}

void ReadingChecks::start_window(Series& s, const Point& point) {
  s.window_first = point;
  s.window.clear();
  s.window_start = s.window_last = point.utc;
  s.window_count = 1;
  s.window_min = s.window_max = point.value;
  s.window_flagged = false;
}

// The window grows while its readings stay within the limit; a reading that breaks it, or comes
// after a gap too long for the step test, starts the next one. Once the window is long enough its
// readings are flagged, and each later one as it comes.
void ReadingChecks::persistence(Series& s, const QuantityLimits& limits, std::size_t station,
                                Reading reading, const Point& point, double humidity,
                                std::vector<QcFinding>& found) {
  const bool plateau = point.value >= limits.plateau_from && point.value <= limits.plateau_to;
  if (point.value <= limits.persistence_above || point.value >= limits.persistence_below ||
      plateau || humidity >= limits.persistence_saturated) {
    s.window_count = 0;
    s.window.clear();
    return;
  }
  const double low = std::min(s.window_min, point.value);
  const double high = std::max(s.window_max, point.value);
  const bool within = high - low == 0.0 || high - low < limits.persistence_range - kTolerance;
  const bool continues =
      s.window_count > 0 && within && point.utc >= s.window_last &&
      static_cast<double>(point.utc - s.window_last) <= limits.step_max_gap_minutes;
  if (!continues) {
    start_window(s, point);
    return;
  }
  s.window_min = low;
  s.window_max = high;
  s.window_last = point.utc;
  ++s.window_count;
  if (s.window_flagged) {
    add(found, station, reading, point, QcTest::Persistence, limits.persistence_range,
        Flag::Suspect);
    return;
  }
  s.window.push_back(point);
  const bool long_enough =
      static_cast<double>(point.utc - s.window_start) >= limits.persistence_minutes &&
      static_cast<double>(s.window_count) >= limits.persistence_readings;
  if (!long_enough) return;
  add(found, station, reading, s.window_first, QcTest::Persistence, limits.persistence_range,
      Flag::Suspect);
  for (const Point& held : s.window) {
    add(found, station, reading, held, QcTest::Persistence, limits.persistence_range,
        Flag::Suspect);
  }
  s.window.clear();
  s.window_flagged = true;
}

// The counter rises through the rain day and restarts at 06 UTC: a rise faster than the limit
// is an error, whose rise the counter then carries as an offset; a fall within the day is a
// reset, after which the counter counts from zero again.
void ReadingChecks::rain_counter(Series& s, const QuantityLimits& limits, std::size_t station,
                                 const Point& point, std::vector<QcFinding>& found) const {
  const std::int64_t day = rain_day_of(point.utc);
  const bool tested = s.rain_before && point.utc >= s.rain_before->utc;
  const bool same_day = s.rain_before && day == s.rain_today.day;
  const double since = same_day ? s.rain_before->value : 0.0;
  if (!same_day) start_rain_day(s, day);
  bool fault = false;
  if (tested) {
    const double allowed = rise_limit(limits, static_cast<double>(point.utc - s.rain_before->utc));
    const double counted = since - s.rain_offset;
    if (tests_[QcTest::RainRise] && point.value - since > allowed + kTolerance) {
      add(found, station, Reading::Rain, point, QcTest::RainRise, allowed, Flag::Error);
      s.rain_today.faults.push_back({point.record, QcTest::RainRise});
      rain_offset(s, point, s.rain_offset + point.value - since);
      fault = true;
    } else if (same_day && point.value < since - kTolerance) {
      const bool offset_ends = s.rain_offset > kTolerance && point.value >= counted - kTolerance &&
                               point.value <= counted + allowed + kTolerance;
      if (offset_ends) {
        rain_offset(s, point, 0.0);
      } else if (tests_[QcTest::RainFall]) {
        add(found, station, Reading::Rain, point, QcTest::RainFall, since, Flag::Suspect);
        s.rain_today.faults.push_back({point.record, QcTest::RainFall});
        rain_offset(s, point, -counted);
        fault = true;
      }
    }
  }
  if (!fault) ++s.rain_today.sound;
  s.rain_before = point;
  s.rain_today.counted = point.value - s.rain_offset;
}

// The day before, kept when it met a fault, makes way for `day`, whose counter starts at zero.
void ReadingChecks::start_rain_day(Series& s, std::int64_t day) {
  if (!s.rain_today.faults.empty()) s.rain_days.push_back(std::move(s.rain_today));
  s.rain_today = {};
  s.rain_today.day = day;
  s.rain_offset = 0.0;
}

void ReadingChecks::rain_offset(Series& s, const Point& point, double offset) {
  s.rain_offset = offset;
  s.rain_today.offsets.push_back({point.record, offset});
}

double RainCounterDay::offset_at(std::uint64_t record) const {
  const auto after = std::ranges::upper_bound(offsets, record, {}, &Offset::from);
  return after == offsets.begin() ? 0.0 : std::prev(after)->offset;
}

const RainCounterDay* ReadingChecks::rain_counter_day(std::size_t station, std::int64_t day) const {
  const std::vector<RainCounterDay>& days =
      series_[station * kReadingCount + static_cast<std::size_t>(Reading::Rain)].rain_days;
  const auto found = std::ranges::lower_bound(days, day, {}, &RainCounterDay::day);
  return found == days.end() || found->day != day ? nullptr : &*found;
}

// The readings of a series go on in time: a reading past the hour being filled opens the next.
void ReadingChecks::add_to_hour(Series& s, const Point& point) {
  if (point.utc >= s.hour_end) {
    close_hour(s);
    const std::int64_t hour = floor_div(point.utc, 60);
    make_room_for_an_hour(s.hours);
    s.hours.push_back(hour_mean(static_cast<std::int32_t>(hour), point.value, point.record));
    s.hour_ends = {s.hours.size() - 1, point.value, point.value, point.record, 1};
    s.hour_end = (hour + 1) * 60;
    return;
  }
  s.hours.back().mean += point.value;
  ++s.hour_ends.count;
  s.hour_ends.last_value = point.value;
  s.hour_ends.last_record = point.record;
}

// Keeps the ends of the hour being filled when it holds more than one reading, and its mean,
// once.
void ReadingChecks::close_hour(Series& s) {
  if (s.hours.empty() || s.hour_ends.count <= 1) return;
  close_hour_mean(s.hours.back(), s.hour_ends.count);
  s.ends.push_back(s.hour_ends);
  s.hour_ends.count = 0;
}

// Each quantity's stations against each other, once every reading is in. An episode is flagged on
// the first reading of each of its hours and on its last reading: one finding an hour, however
// often the records come, each a reading of the station.
void ReadingChecks::find_neighbours() {
  for (std::size_t r = 0; r < kReadingCount; ++r) {
    std::vector<NeighbourSeries> group;
    std::vector<const Slot*> slot_of;
    for (const Slot& slot : slots_) {
      if (!slot.neighbours || static_cast<std::size_t>(slot.reading) != r) continue;
      close_hour(*slot.series);
      group.push_back(
          {slot.series->hours, slot.limits->neighbours_shift, slot.limits->neighbours_hours});
      slot_of.push_back(&slot);
    }
    for (const NeighbourEpisode& episode : neighbour_episodes(group)) {
      flag_episode(*slot_of[episode.series], episode);
    }
  }
}

// The first reading of each hour of the episode, and its last reading.
void ReadingChecks::flag_episode(const Slot& slot, const NeighbourEpisode& episode) {
  const auto flag = [&](double value, std::uint64_t record) {
    add(findings_, slot.station, slot.reading, {value, 0, record}, QcTest::Neighbours,
        slot.limits->neighbours_shift, Flag::Suspect);
  };
  const std::span<const HourMean> hours = slot.series->hours;
  const std::span<const HourEnds> ends = slot.series->ends;
  auto more = std::ranges::lower_bound(ends, episode.first, {}, &HourEnds::hour);
  for (std::size_t h = episode.first; h <= episode.last; ++h) {
    const bool one = more == ends.end() || more->hour != h;
    flag(one ? hours[h].mean : more->first_value, hours[h].first_record);
    if (h == episode.last && !one) flag(more->last_value, more->last_record);
    if (!one) ++more;
  }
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

// A rejected reading is an error of the operator test, found before any other test's: of two
// errors of one reading, the first found stays.
void ReadingChecks::reject(const Slot& slot, const Point& point,
                           std::vector<QcFinding>& found) const {
  const std::string& id = station_ids_[slot.station];
  for (std::size_t e = 0; e < word_.rejects.size(); ++e) {
    if (!word_.rejects[e].covers(id, slot.reading, point.utc)) continue;
    add(found, slot.station, slot.reading, point, QcTest::Operator, NAN, Flag::Error);
    found.back().entry = static_cast<std::uint32_t>(e);
    return;
  }
}

// Each finding in the span of an [[accept]] of its test is no longer a flag, but an operator's
// own error; `matched` marks the accepts that settled one.
void ReadingChecks::accept(std::vector<bool>& matched) {
  if (word_.accepts.empty()) return;
  for (QcFinding& f : findings_) {
    if (f.about_record() || f.test == QcTest::Operator || !places_[f.record].stamped()) continue;
    const std::int64_t utc = places_[f.record].utc_minutes();
    for (std::size_t e = 0; e < word_.accepts.size(); ++e) {
      const OperatorEntry& entry = word_.accepts[e];
      if (!entry.covers(station_ids_[f.station], f.reading, utc)) continue;
      if (entry.test && *entry.test != f.test) continue;
      f.flag = Flag::None;
      f.entry = static_cast<std::uint32_t>(e);
      matched[e] = true;
      break;
    }
  }
}

std::vector<std::string> ReadingChecks::unmatched_entries() const {
  std::vector<std::string> named;
  const std::size_t accepts = word_.accepts.size();
  for (std::size_t e = 0; e < matched_.size(); ++e) {
    if (matched_[e]) continue;
    const bool accept = e < accepts;
    const OperatorEntry& entry = accept ? word_.accepts[e] : word_.rejects[e - accepts];
    named.push_back(std::string(accept ? "accept" : "reject") + " at " + entry.where);
  }
  return named;
}

void ReadingChecks::finish() {
  hand_over();
  end_threads();
  if (handoff_ && handoff_->failure) std::rethrow_exception(handoff_->failure);
  findings_ = std::move(record_findings_);
  for (Tester& tester : testers_) {
    findings_.insert(findings_.end(), tester.findings.begin(), tester.findings.end());
    tester.findings = {};
  }
  for (std::size_t i = 0; i < series_.size(); ++i) {
    settle_pending(series_[i], i / kReadingCount, static_cast<Reading>(i % kReadingCount),
                   findings_);
    start_rain_day(series_[i], INT64_MAX);  // keeps the last day's faults
  }
  find_neighbours();
  // The hours are the month's largest store of the checks, and no test looks at them again.
  for (Series& s : series_) {
    std::vector<HourMean>().swap(s.hours);
    std::vector<HourEnds>().swap(s.ends);
  }
  matched_.assign(word_.accepts.size() + word_.rejects.size(), false);
  accept(matched_);
  for (const QcFinding& f : findings_) {
    if (f.test == QcTest::Operator) matched_[word_.accepts.size() + f.entry] = true;
  }
  // Stable: of two findings as bad, the first test that found it stays.
  std::ranges::stable_sort(findings_, {}, finding_key);
  const auto same_reading = [](const QcFinding& a, const QcFinding& b) {
    return a.record == b.record && a.station == b.station && a.reading == b.reading;
  };
  findings_.erase(std::unique(findings_.begin(), findings_.end(), same_reading), findings_.end());
  episodes_ = episodes_of(findings_);
  for (const QcFinding& f : findings_) {
    if ((f.test == QcTest::Persistence || f.test == QcTest::Neighbours) && !f.accepted()) {
      stretches_.emplace_back(f.station, f.reading, places_[f.record].utc_minutes(), f.test);
    }
  }
  std::ranges::sort(stretches_);
}

Flag ReadingChecks::flag_of(std::uint64_t record, std::size_t station, Reading reading) const {
  QcFinding key;
  key.record = record;
  key.station = station;
  key.reading = reading;
  key.flag = Flag::Error;
  const auto found = std::ranges::lower_bound(findings_, finding_key(key), {}, finding_key);
  if (found == findings_.end() || found->record != record || found->station != station ||
      found->reading != reading) {
    return Flag::None;
  }
  return found->flag;
}

ReadingChecks::StretchFlag ReadingChecks::stretch_within(std::size_t station, Reading reading,
                                                         std::int64_t utc_from,
                                                         std::int64_t utc_to) const {
  const auto found = std::ranges::lower_bound(
      stretches_, std::make_tuple(station, reading, utc_from, QcTest::Range));
  const bool within = found != stretches_.end() && std::get<0>(*found) == station &&
                      std::get<1>(*found) == reading && std::get<2>(*found) < utc_to;
  if (!within) return {};
  return {Flag::Suspect, std::get<3>(*found)};
}

}  // namespace tavrolin
