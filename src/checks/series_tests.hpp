#pragma once

// The tests of the series of readings: each station's quantities as slots, each reading of a slot
// in record order through the range, step, spike, persistence and rain-counter tests, the days'
// extremes through the consistency test, the hourly means gathered for the neighbours test, run
// once every reading is in. A slot's series is tested by one thread alone, batch after batch.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "checks/limits.hpp"
#include "checks/neighbours.hpp"
#include "checks/operator_word.hpp"
#include "checks/qc_finding.hpp"
#include "export/station_table.hpp"

namespace tavrolin {

// A rain day on which the counter met a fault, as the checks followed it through. The day runs
// from 06 UTC of day J to 06 UTC of day J+1, when the logger restarts its counter. A rise over
// the limit is an offset: the rise is no rain, the increments on either side are, and the
// counter is followed on from the reading that rose. A fall within the day is a reset: the
// increments before and after it are rain, the reading after the fall counting from zero. A
// fall back onto the rain counted, while an offset is carried, only ends the offset.
struct RainCounterDay {
  // More faults than this in a day, and the counter is no longer followed.
  static constexpr std::size_t kMostFaults = 3;

  struct Fault {
    std::uint64_t record = 0;  // of the reading that rose or fell
    QcTest test = QcTest::RainRise;
  };
  // From record `from` on, the counter reads `offset` more than the rain counted.
  struct Offset {
    std::uint64_t from = 0;
    double offset = 0.0;
  };

  std::int64_t day = 0;         // J, since 01/01/1970
  std::vector<Fault> faults;    // in record order
  std::vector<Offset> offsets;  // in record order, each fault's and each offset's end
  std::size_t sound = 0;        // readings that were no fault
  double counted = 0.0;         // the rain of the day's increments, through its last reading

  // Whether the day's rain can be told from its readings: some reading was sound and the faults
  // were few enough to follow.
  bool followed() const { return sound > 0 && faults.size() <= kMostFaults; }
  // What the counter reads more than the rain counted, at record `record`.
  double offset_at(std::uint64_t record) const;
};

// Records as the walk's thread took them down, with the day tests asked for between them: what
// the series tests go through, a batch at a time.
struct RecordBatch {
  struct Taken {
    std::int64_t utc = 0;  // minutes, with the logger's offset
    bool in_series = false;
  };
  // A finished day of an ISS station, its extremes as check_day gives them.
  struct Day {
    std::size_t before = 0;  // the records of the batch taken before it
    std::size_t station = 0;
    double min_value = NAN;
    std::uint64_t min_record = 0;
    double max_value = NAN;
    std::uint64_t max_record = 0;
  };
  std::uint64_t first = 0;     // the number of its first record
  std::vector<Taken> records;  // one each
  std::vector<double> values;  // by record, then slot: NaN for no reading
  std::vector<Day> days;

  void clear() {
    records.clear();
    days.clear();
  }
};

class SeriesTests {
 public:
  // `limits` holds one entry per station of the table.
  SeriesTests(const StationTable& stations, std::vector<QcLimits> limits, QcSwitches tests);

  // Takes the operator's word, before the first record: the readings of a [[reject]]'s span are
  // errors of the operator test.
  void heed(OperatorWord word);
  const OperatorWord& word() const { return word_; }
  const std::string& station_id(std::size_t station) const { return station_ids_[station]; }

  // Before the first record, once the operator's word is in: leaves out the slots that no test
  // needs. A slot whose tests are all switched off costs nothing, unless another slot looks at
  // its readings.
  void settle();
  std::size_t slot_count() const { return slots_.size(); }
  // The cell of each slot's reading in a record.
  std::vector<std::size_t> columns() const;

  // Slot `slot`'s readings through the batch, in record order; a temperature's slot takes its
  // station's days as they come between the records. Each slot's batches are tested in order,
  // by one thread at a time.
  void test_slot(const RecordBatch& batch, std::size_t slot, std::vector<QcFinding>& found) const;

  // Once every batch is tested: the readings waiting for the next one settled, the rain days
  // kept, the neighbours test run; the hours it took are let go.
  void finish(std::vector<QcFinding>& found);

  // After finish(): rain day `day` (J, since 01/01/1970) of ISS station `station` when its
  // counter met a fault; nullptr for a day the counter rose through as it should.
  const RainCounterDay* rain_counter_day(std::size_t station, std::int64_t day) const;

 private:
  // A reading as the tests that compare it with others keep it.
  struct Point {
    double value = 0.0;
    std::int64_t utc = 0;  // minutes
    std::uint64_t record = 0;
    std::uint64_t ordinal = 0;  // see QcFinding
  };
  // The first and last readings of an hour of more than one, for the neighbours test's flags.
  struct HourEnds {
    std::size_t hour = 0;  // index into the series' hours
    double first_value = 0.0, last_value = 0.0;
    std::uint64_t last_record = 0;
    std::uint64_t count = 0;  // the readings of the hour
  };
  // A step from one reading to the next, as the step and spike tests saw it.
  struct Step {
    double change = 0.0;  // 0 when not tested
    double suspect_limit = kNoLimit;
    Flag flag = Flag::None;  // of the step test
    double flag_limit = 0.0;

    bool exceeded() const { return exceeds(change, suspect_limit); }
  };
  // The state of one quantity of one station along the walk.
  struct Series {
    // The step and spike tests: the reading waiting for the next one, which decides whether it
    // is a spike, and the step that led to it.
    std::optional<Point> pending;
    Step pending_step;
    // The persistence test: the readings of the current window, held until it is long enough,
    // and flagged as they come after that. The first is held apart: a quantity that changes
    // starts a window at nearly every reading, which then costs a few stores.
    Point window_first;
    std::vector<Point> window;  // after the first
    std::int64_t window_start = 0, window_last = 0;
    std::size_t window_count = 0;
    double window_min = 0.0, window_max = 0.0;
    bool window_flagged = false;
    // The rain counter: the reading last followed, which the next one is compared with, the
    // offset it carries (its reading less the rain counted), the day it is in, and the days
    // that met a fault, in order.
    std::optional<Point> rain_before;
    double rain_offset = 0.0;
    RainCounterDay rain_today;
    std::vector<RainCounterDay> rain_days;
    // The rise allowed over the last gap between the counter's readings: records some minutes
    // apart keep one gap, whose limit is then worked out once.
    std::int64_t rise_gap = -1;
    double rise_allowed = 0.0;
    // The station's rain counter at the reading waiting, for the steps of the onset of rain.
    double rain_at_pending = 0.0;
    // The step limits of the last gap over a minute: records five or ten minutes apart keep one
    // gap, whose limits are then worked out once.
    std::int64_t gap = 0;
    StepLimits gap_limits;
    // The neighbours test: the hours of sound readings so far, the last one being filled until
    // this minute, and the first and last readings of each hour of more than one, held apart
    // since hourly records give hours of one; the hour being filled keeps them in `hour_ends`.
    std::vector<HourMean> hours;
    std::vector<HourEnds> ends;  // by hour, in order
    HourEnds hour_ends;
    std::int64_t hour_end = INT64_MIN;
    // The readings of the series so far.
    std::uint64_t readings = 0;
  };

  // A reading cell of a station, in the order the tests take them.
  // With the tests it goes through, taken once rather than for every reading.
  struct Slot {
    std::size_t station = 0;
    Reading reading = Reading::Temperature;
    std::size_t column = 0;
    const QuantityLimits* limits = nullptr;
    Series* series = nullptr;
    bool step = false;  // and spike
    bool persistence = false;
    bool neighbours = false;  // gathered into hours
    bool rain_counter = false;
    bool rejects = false;   // some [[reject]] is of this station's quantity
    StepLimits one_minute;  // the step limits of the usual gap
    // The slots of the station's humidity and rain, which the persistence and step tests of
    // this one look at in the same record; kNoSlot when it has none or they do not matter.
    std::size_t humidity = kNoSlot;
    std::size_t rain = kNoSlot;
  };
  static constexpr std::size_t kNoSlot = SIZE_MAX;
  // What a record holds of the station beside the reading tested: NaN for nothing.
  struct Beside {
    double humidity = NAN;
    double rain = NAN;
  };
  void link_beside_slots();
  bool tested(const Slot& slot) const;
  void check_reading(const Slot& slot, const Point& point, bool in_series, const Beside& beside,
                     std::vector<QcFinding>& found) const;
  void step_and_spike(const Slot& slot, const Point& point, double rain,
                      std::vector<QcFinding>& found) const;
  void reject(const Slot& slot, const Point& point, std::vector<QcFinding>& found) const;
  static void settle_pending(Series& series, std::size_t station, Reading reading,
                             std::vector<QcFinding>& found);
  static void persistence(Series& series, const QuantityLimits& limits, std::size_t station,
                          Reading reading, const Point& point, double humidity,
                          std::vector<QcFinding>& found);
  static void start_window(Series& series, const Point& point);
  void rain_counter(Series& series, const QuantityLimits& limits, std::size_t station,
                    const Point& point, std::vector<QcFinding>& found) const;
  static void start_rain_day(Series& series, std::int64_t day);
  static void rain_offset(Series& series, const Point& point, double offset);
  static void add_to_hour(Series& series, const Point& point);
  static void close_hour(Series& series);
  void find_neighbours(std::vector<QcFinding>& found);
  static void flag_episode(const Slot& slot, const NeighbourEpisode& episode,
                           std::vector<QcFinding>& found);
  void test_days_of(std::size_t station, const RecordBatch::Day& day,
                    std::vector<QcFinding>& found) const;
  static void add(std::vector<QcFinding>& found, std::size_t station, Reading reading,
                  const Point& point, QcTest test, double limit, Flag flag);
  Series& series(std::size_t station, Reading reading) {
    return series_[station * kReadingCount + static_cast<std::size_t>(reading)];
  }

  std::vector<Slot> slots_;
  std::vector<QcLimits> limits_;
  QcSwitches tests_;
  std::vector<Series> series_;  // by station, then Reading
  std::vector<std::string> station_ids_;
  OperatorWord word_;
};

}  // namespace tavrolin
