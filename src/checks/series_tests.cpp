#include "checks/series_tests.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <utility>

#include "base/day_windows.hpp"
#include "base/instant.hpp"

namespace tavrolin {

namespace {

// The gauge's counter restarts when the rain's window does.
constexpr std::int64_t kRainDayStart = kRainWindow.start.count();
constexpr double kTolerance = kRoundingTolerance;

// The rain day of an instant: J from 06 UTC of day J.
std::int64_t rain_day_of(std::int64_t utc) {
  return day_of(UtcMinutes{Minutes{utc - kRainDayStart}});
}

}  // namespace

SeriesTests::SeriesTests(const StationTable& stations, std::vector<QcLimits> limits,
                         QcSwitches tests)
    : limits_(std::move(limits)), tests_(tests), series_(stations.nbstations() * kReadingCount) {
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
bool SeriesTests::tested(const Slot& slot) const {
  const bool days = slot.reading == Reading::Temperature && tests_[QcTest::Consistency];
  return tests_[QcTest::Range] || slot.step || slot.persistence || slot.neighbours ||
         slot.rain_counter || slot.rejects || days;
}

// Once the operator's word is in: the slots left out that no test needs, and no other slot looks
// at.
void SeriesTests::settle() {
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
}

std::vector<std::size_t> SeriesTests::columns() const {
  std::vector<std::size_t> columns;
  for (const Slot& slot : slots_) columns.push_back(slot.column);
  return columns;
}

void SeriesTests::finish(std::vector<QcFinding>& found) {
  for (std::size_t i = 0; i < series_.size(); ++i) {
    settle_pending(series_[i], i / kReadingCount, static_cast<Reading>(i % kReadingCount), found);
    start_rain_day(series_[i], INT64_MAX);  // keeps the last day's faults
  }
  find_neighbours(found);
  // The hours are the month's largest store of the checks, and no test looks at them again.
  for (Series& s : series_) {
    std::vector<HourMean>().swap(s.hours);
    std::vector<HourEnds>().swap(s.ends);
  }
}

// A temperature looks at its station's humidity (saturated air holds it steady), a humidity at
// its station's rain (whose onset saturates the air).
void SeriesTests::link_beside_slots() {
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

void SeriesTests::heed(OperatorWord word) {
  word_ = std::move(word);
  for (Slot& slot : slots_) {
    slot.rejects = std::ranges::any_of(word_.rejects, [&](const OperatorEntry& entry) {
      return entry.reading == slot.reading && entry.station_id == station_ids_[slot.station];
    });
  }
}

void SeriesTests::add(std::vector<QcFinding>& found, std::size_t station, Reading reading,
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

void SeriesTests::test_slot(const RecordBatch& batch, std::size_t s,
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
    const RecordBatch::Taken& taken = batch.records[r];
    const std::uint64_t ordinal = ++slot.series->readings;
    const Beside beside{slot.humidity == kNoSlot ? NAN : row[slot.humidity],
                        slot.rain == kNoSlot ? NAN : row[slot.rain]};
    check_reading(slot, {value, taken.utc, batch.first + r, ordinal}, taken.in_series, beside,
                  found);
  }
  if (tests_days) test_days_before(batch.records.size());
}

void SeriesTests::test_days_of(std::size_t station, const RecordBatch::Day& day,
                               std::vector<QcFinding>& found) const {
  if (!tests_[QcTest::Consistency] || std::isnan(day.min_value) || std::isnan(day.max_value) ||
      day.min_value <= day.max_value) {
    return;
  }
  add(found, station, Reading::Temperature, {day.min_value, 0, day.min_record}, QcTest::Consistency,
      day.max_value, Flag::Suspect);
  add(found, station, Reading::Temperature, {day.max_value, 0, day.max_record}, QcTest::Consistency,
      day.min_value, Flag::Suspect);
}

void SeriesTests::check_reading(const Slot& slot, const Point& point, bool in_series,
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
    if (slot.rain_counter) rain_counter(s, limits, slot.station, point, found);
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
void SeriesTests::step_and_spike(const Slot& slot, const Point& point, double rain,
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

void SeriesTests::settle_pending(Series& s, std::size_t station, Reading reading,
                                 std::vector<QcFinding>& found) {
  if (s.pending && s.pending_step.flag != Flag::None) {
    add(found, station, reading, *s.pending, QcTest::Step, s.pending_step.flag_limit,
        s.pending_step.flag);
  }
  s.pending_step.flag = Flag::None;
}

void SeriesTests::start_window(Series& s, const Point& point) {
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
void SeriesTests::persistence(Series& s, const QuantityLimits& limits, std::size_t station,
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
void SeriesTests::rain_counter(Series& s, const QuantityLimits& limits, std::size_t station,
                               const Point& point, std::vector<QcFinding>& found) const {
  const std::int64_t day = rain_day_of(point.utc);
  const bool tested = s.rain_before && point.utc >= s.rain_before->utc;
  const bool same_day = s.rain_before && day == s.rain_today.day;
  const double since = same_day ? s.rain_before->value : 0.0;
  if (!same_day) start_rain_day(s, day);
  bool fault = false;
  if (tested) {
    const std::int64_t gap = point.utc - s.rain_before->utc;
    if (gap != s.rise_gap) {
      s.rise_gap = gap;
      s.rise_allowed = rise_limit(limits, static_cast<double>(gap));
    }
    const double allowed = s.rise_allowed;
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
void SeriesTests::start_rain_day(Series& s, std::int64_t day) {
  if (!s.rain_today.faults.empty()) s.rain_days.push_back(std::move(s.rain_today));
  s.rain_today = {};
  s.rain_today.day = day;
  s.rain_offset = 0.0;
}

void SeriesTests::rain_offset(Series& s, const Point& point, double offset) {
  s.rain_offset = offset;
  s.rain_today.offsets.push_back({point.record, offset});
}

double RainCounterDay::offset_at(std::uint64_t record) const {
  const auto after = std::ranges::upper_bound(offsets, record, {}, &Offset::from);
  return after == offsets.begin() ? 0.0 : std::prev(after)->offset;
}

const RainCounterDay* SeriesTests::rain_counter_day(std::size_t station, std::int64_t day) const {
  const std::vector<RainCounterDay>& days =
      series_[station * kReadingCount + static_cast<std::size_t>(Reading::Rain)].rain_days;
  const auto found = std::ranges::lower_bound(days, day, {}, &RainCounterDay::day);
  return found == days.end() || found->day != day ? nullptr : &*found;
}

// The readings of a series go on in time: a reading past the hour being filled opens the next.
void SeriesTests::add_to_hour(Series& s, const Point& point) {
  if (point.utc >= s.hour_end) {
    close_hour(s);
    const std::int64_t hour = std::chrono::floor<Hours>(Minutes{point.utc}).count();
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
void SeriesTests::close_hour(Series& s) {
  if (s.hours.empty() || s.hour_ends.count <= 1) return;
  close_hour_mean(s.hours.back(), s.hour_ends.count);
  s.ends.push_back(s.hour_ends);
  s.hour_ends.count = 0;
}

// Each quantity's stations against each other, once every reading is in. An episode is flagged on
// the first reading of each of its hours and on its last reading: one finding an hour, however
// often the records come, each a reading of the station.
void SeriesTests::find_neighbours(std::vector<QcFinding>& found) {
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
      flag_episode(*slot_of[episode.series], episode, found);
    }
  }
}

// The first reading of each hour of the episode, and its last reading.
void SeriesTests::flag_episode(const Slot& slot, const NeighbourEpisode& episode,
                               std::vector<QcFinding>& found) {
  const auto flag = [&](double value, std::uint64_t record) {
    add(found, slot.station, slot.reading, {value, 0, record}, QcTest::Neighbours,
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

// A rejected reading is an error of the operator test, found before any other test's: of two
// errors of one reading, the first found stays.
void SeriesTests::reject(const Slot& slot, const Point& point,
                         std::vector<QcFinding>& found) const {
  const std::string& id = station_ids_[slot.station];
  for (std::size_t e = 0; e < word_.rejects.size(); ++e) {
    if (!word_.rejects[e].covers(id, slot.reading, point.utc)) continue;
    add(found, slot.station, slot.reading, point, QcTest::Operator, NAN, Flag::Error);
    found.back().entry = static_cast<std::uint32_t>(e);
    return;
  }
}

}  // namespace tavrolin
