#pragma once

// Quality control of the readings the walk applies: every record is handed over in file order,
// with its file and line, and each reading of each station goes through the range, step, spike,
// persistence and rain-counter tests, the record through the time-order and duplicate tests; the
// day's extremes go through the consistency test, and at the end the hourly means of each
// station go through the neighbours test against the other stations of the export. Nothing is
// changed or removed: the findings say which reading failed which test, where it stands and against
// which limit. The walk's thread only takes each record's stamp and readings down, in batches; the
// tests run on a thread of their own when there are processors for them, each thread a run of the
// stations' readings, with the same findings either way.

#include <array>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "base/legal_time.hpp"
#include "base/record_stamp.hpp"
#include "checks/episodes.hpp"
#include "checks/limits.hpp"
#include "checks/neighbours.hpp"
#include "checks/operator_word.hpp"
#include "export/record.hpp"
#include "export/station_table.hpp"

namespace tavrolin {

// Where and when a record stands: its file (an index into ReadingChecks::files()), its line, and
// its legal stamp with that day's offset from UTC. A record without a real "dd/mm/yyyy hh:nn"
// stamp has no minutes.
struct RecordPlace {
  static constexpr std::int64_t kNoStamp = INT64_MIN;

  std::int64_t legal_minutes = kNoStamp;  // since 01/01/1970 00:00, as the logger stamped it
  std::uint32_t line = 0;
  std::uint16_t file = 0;
  std::int8_t offset = 0;  // hours, as the logger's clock had them

  bool stamped() const { return legal_minutes != kNoStamp; }
  std::int64_t utc_minutes() const { return legal_minutes - std::int64_t{offset} * 60; }
};

// "2024-07-14T14:05+02:00"; empty without a stamp.
std::string iso_date_time(const RecordPlace& place);

// The station of a finding about a whole record (the time order, a duplicate).
inline constexpr std::size_t kNoStation = SIZE_MAX;
// A finding that no entry of the operator's settled.
inline constexpr std::uint32_t kNoEntry = UINT32_MAX;

struct QcFinding {
  std::uint64_t record = 0;  // the record's number in the walk, 0 for the first
  std::size_t station = 0;   // index in the station table; kNoStation for a whole record
  Reading reading = Reading::Temperature;  // unused for a whole record
  double value = 0.0;
  QcTest test = QcTest::Range;
  double limit = 0.0;  // the figure broken; for a whole record, unused (see before)
  Flag flag = Flag::None;
  // For a whole record, the record before it with the latest stamp, which it does not pass.
  std::uint64_t before = 0;
  // The reading's number in its station's quantity, from 1, along the walk; for the time order
  // the record's, from 1; 0 for the consistency of a day, which is no run of readings.
  std::uint64_t ordinal = 0;
  // The operator's entry that settled it: the [[reject]] of a finding of the operator test, the
  // [[accept]] of an accepted one, whose flag is then None.
  std::uint32_t entry = kNoEntry;

  bool about_record() const { return station == kNoStation; }
  bool accepted() const { return flag == Flag::None && entry != kNoEntry; }
};

// How many threads of their own the tests run on, each taking a share of the stations' readings;
// none runs them on the caller's thread, as on one processor, where a second thread would only
// take turns with the walk.
struct CheckThreads {
  unsigned count = 0;
};
CheckThreads check_threads_that_pay();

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

// What the checks take from the date of a day's stamps, worked out once for the day.
struct DayOfStamps {
  bool known = false;
  std::int64_t day = 0;    // since 01/01/1970
  std::int8_t offset = 0;  // hours, legal time's
  ClockChange clock_change = ClockChange::None;
};

class ReadingChecks {
 public:
  // `limits` holds one entry per station of the table.
  ReadingChecks(const StationTable& stations, std::vector<QcLimits> limits, QcSwitches tests,
                CheckThreads threads = check_threads_that_pay());
  // Moved only before the first check or after finish(): the tests' thread works on this one.
  ReadingChecks(ReadingChecks&&) = default;
  ReadingChecks& operator=(ReadingChecks&&) = default;
  ReadingChecks(const ReadingChecks&) = delete;
  ReadingChecks& operator=(const ReadingChecks&) = delete;
  ~ReadingChecks();

  // Tests the readings of the walk's next record, stamped `stamp` and read from line `line` of
  // the export at `path`, and gives the record's number. Never throws for a cell: one that is no
  // number is no reading.
  std::uint64_t check(const Record& record, const RecordStamp& stamp, std::string_view path,
                      std::uint64_t line);

  // The consistency of a finished day of ISS station `station`: its minimum temperature, set by
  // record `min_record`, above its maximum, set by `max_record`. A missing extreme is NaN.
  void check_day(std::size_t station, double min_value, std::uint64_t min_record, double max_value,
                 std::uint64_t max_record);

  // Takes the operator's word, before the first check: the readings of a [[reject]]'s span are
  // errors of the operator test, the findings in an [[accept]]'s span are accepted.
  void heed(OperatorWord word);

  // Ends the tests that wait for a later reading and puts the findings in file order, one per
  // reading at its worst, a flag before an accepted one. Called once, after the walk; rethrows
  // what ended the tests' thread.
  void finish();

  std::span<const QcFinding> findings() const { return findings_; }
  const RecordPlace& place(std::uint64_t record) const { return places_[record]; }
  std::uint64_t records_checked() const { return places_.size(); }
  std::span<const std::string> files() const { return files_; }
  // After finish(): the findings' episodes, and the operator's entries that matched no reading
  // ("accept at FILE:LINE"), accepts first, in the file's order.
  const QcEpisodes& episodes() const { return episodes_; }
  std::vector<std::string> unmatched_entries() const;
  const OperatorWord& operator_word() const { return word_; }

  // After finish(): the flag of a reading of a record; None when it passed or was never read.
  Flag flag_of(std::uint64_t record, std::size_t station, Reading reading) const;
  // After finish(): the flag of the tests that find a stretch of readings at fault, the
  // persistence and neighbours tests, over the readings of a station's quantity stamped in
  // [utc_from, utc_to), in minutes since 1970 UTC, and the test of the first so flagged.
  struct StretchFlag {
    Flag flag = Flag::None;
    QcTest test = QcTest::Persistence;
  };
  StretchFlag stretch_within(std::size_t station, Reading reading, std::int64_t utc_from,
                             std::int64_t utc_to) const;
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
    bool rejects = false;     // some [[reject]] is of this station's quantity
    StepLimits one_minute;    // the step limits of the usual gap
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
  // Records as the walk's thread took them down, with the day tests asked for between them.
  struct Batch {
    struct Taken {
      std::int64_t utc = 0;  // minutes, with the logger's offset
      bool in_series = false;
    };
    struct Day {
      std::size_t before = 0;  // the records of the batch taken before it
      std::size_t station = 0;
      Point min, max;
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
    std::array<Batch, kBatchesHanded> batches;  // batch n in batches[n % kBatchesHanded]
    std::uint64_t handed = 0;                   // batches handed over so far
    std::vector<std::uint64_t> tested;          // by tester, the batches it is done with
    bool ended = false;                         // no more batches
    std::exception_ptr failure;                 // what ended a tester's thread
    std::vector<std::thread> threads;           // last: started once everything else is in place

    // Batches handed over that a tester is not done with yet.
    std::uint64_t waiting() const;
  };

  RecordPlace place_of(const RecordStamp& stamp, std::string_view path, std::uint64_t line);
  void take_readings(const Record& record, double* values);
  bool read_ahead_in_slot_order(const Record::FoundReadings& found);
  void link_beside_slots();
  void share_slots(unsigned count);
  const DayOfStamps& day_of(const RecordStamp& stamp);
  void hand_over();
  void run_tester(std::size_t t);
  void end_threads();
  void test_batch(const Batch& batch, Tester& tester) const;
  void test_slot(const Batch& batch, std::size_t slot, std::vector<QcFinding>& found) const;
  // Where a stamped record stands against the latest stamp before it.
  enum class RecordOrder { InOrder, Duplicate, Back };
  RecordOrder order_of(RecordPlace& place, std::uint64_t number);
  void note_repeated_hour(const RecordPlace& place);
  void flag_record(std::uint64_t number, RecordOrder order);
  int logger_offset(const RecordPlace& place) const;
  void check_reading(const Slot& slot, const Point& point, bool in_series, const Beside& beside,
                     std::vector<QcFinding>& found) const;
  void step_and_spike(const Slot& slot, const Point& point, double rain,
                      std::vector<QcFinding>& found) const;
  void reject(const Slot& slot, const Point& point, std::vector<QcFinding>& found) const;
  void accept(std::vector<bool>& matched);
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
  void find_neighbours();
  void flag_episode(const Slot& slot, const NeighbourEpisode& episode);
  void test_days_of(std::size_t station, const Batch::Day& day,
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
  std::vector<RecordPlace> places_;
  std::vector<std::string> files_;
  std::vector<QcFinding> findings_;  // after finish()
  // After finish(): the station, quantity, instant and test of each reading flagged for a
  // stretch.
  std::vector<std::tuple<std::size_t, Reading, std::int64_t, QcTest>> stretches_;
  std::vector<std::string> station_ids_;
  OperatorWord word_;
  // After finish(): by entry, accepts then rejects, whether it matched a reading.
  std::vector<bool> matched_;
  QcEpisodes episodes_;
  // The day of the stamps of the records last checked: a day's records share their date.
  DayOfStamps day_;
  // The legal stamp of the record before, and whether the autumn's repeated hour has begun on it.
  std::int64_t last_legal_ = RecordPlace::kNoStamp;
  std::int64_t repeated_hour_day_ = INT64_MIN;
  // The latest stamp so far, on the logger's clock, and its record; whether the record before
  // went back from it. The findings about whole records, made as they come: there are few.
  std::int64_t latest_utc_ = 0;
  std::optional<std::uint64_t> latest_record_;
  bool going_back_ = false;
  std::vector<QcFinding> record_findings_;
  // The walk's thread fills `taking_`; the testers work through the batch handed over, on their
  // threads when there are any, started with the first batch.
  std::vector<Tester> testers_;
  bool own_threads_ = false;
  std::size_t batch_records_ = 1;
  Batch taking_;
  // Whether the readings ahead, in the order of this list of cells, are in the order of the slots.
  struct AheadOrder {
    const std::int32_t* slot_of_cell = nullptr;
    std::size_t slotted_cells = 0;
    bool same = false;
  };
  AheadOrder ahead_order_;
  std::unique_ptr<Handoff> handoff_;
};

}  // namespace tavrolin
