#pragma once

// Quality control of the readings the walk applies: every record is handed over in file order,
// with its file and line, and each reading of each station goes through the range, step, spike,
// persistence and rain-counter tests, the record through the time-order test; the day's
// extremes go through the consistency test. Nothing is changed or removed: the findings say
// which reading failed which test, where it stands and against which limit. The walk's thread
// only takes each record's stamp and readings down, in batches; the tests run on a thread of
// their own when there are processors for them, each thread a run of the stations' readings, with
// the same findings either way.

#include <array>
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

// Whether a change goes beyond a limit, past the last decimal's rounding.
bool exceeds(double step, double limit);

// The station of a finding about a whole record (the time order).
inline constexpr std::size_t kNoStation = SIZE_MAX;
// A finding that no entry of the operator's settled.
inline constexpr std::uint32_t kNoEntry = UINT32_MAX;

struct QcFinding {
  std::uint64_t record = 0;  // the record's number in the walk, 0 for the first
  std::size_t station = 0;   // index in the station table; kNoStation for the time order
  Reading reading = Reading::Temperature;  // unused for the time order
  double value = 0.0;
  QcTest test = QcTest::Range;
  double limit = 0.0;  // the figure broken; for the time order, unused (see before)
  Flag flag = Flag::None;
  std::uint64_t before = 0;  // for the time order, the record stamped later than this one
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
  // After finish(): the worst flag of the persistence test over the readings of a station's
  // quantity stamped in [utc_from, utc_to), in minutes since 1970 UTC.
  Flag persistence_within(std::size_t station, Reading reading, std::int64_t utc_from,
                          std::int64_t utc_to) const;

 private:
  // A reading as the tests that compare it with others keep it.
  struct Point {
    double value = 0.0;
    std::int64_t utc = 0;  // minutes
    std::uint64_t record = 0;
    std::uint64_t ordinal = 0;  // see QcFinding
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
    // The rain counter: the last sound reading, which the next one is compared with.
    std::optional<Point> rain_before;
    // The step limits of the last gap over a minute: records five or ten minutes apart keep one
    // gap, whose limits are then worked out once.
    std::int64_t gap = 0;
    StepLimits gap_limits;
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
    bool rejects = false;   // some [[reject]] is of this station's quantity
    StepLimits one_minute;  // the step limits of the usual gap
  };
  // Records as the walk's thread took them down, with the day tests asked for between them.
  struct Batch {
    struct Taken {
      std::int64_t utc = 0;  // minutes, with the logger's offset
      bool in_series = false;
      bool disordered = false;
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
    bool tests_records = false;  // the time order: the first tester's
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
  void share_slots(unsigned count);
  const DayOfStamps& day_of(const RecordStamp& stamp);
  void hand_over();
  void run_tester(std::size_t t);
  void end_threads();
  void test_batch(const Batch& batch, Tester& tester) const;
  void test_slot(const Batch& batch, std::size_t slot, std::vector<QcFinding>& found) const;
  bool out_of_order(const RecordPlace& place);
  int logger_offset(const RecordPlace& place) const;
  void check_reading(const Slot& slot, const Point& point, bool in_series,
                     std::vector<QcFinding>& found) const;
  void step_and_spike(const Slot& slot, const Point& point, std::vector<QcFinding>& found) const;
  void reject(const Slot& slot, const Point& point, std::vector<QcFinding>& found) const;
  void accept(std::vector<bool>& matched);
  static void settle_pending(Series& series, std::size_t station, Reading reading,
                             std::vector<QcFinding>& found);
  static void persistence(Series& series, const QuantityLimits& limits, std::size_t station,
                          Reading reading, const Point& point, std::vector<QcFinding>& found);
  static void start_window(Series& series, const Point& point);
  void rain_counter(Series& series, const QuantityLimits& limits, std::size_t station,
                    const Point& point, std::vector<QcFinding>& found) const;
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
  std::vector<std::string> station_ids_;
  OperatorWord word_;
  // After finish(): by entry, accepts then rejects, whether it matched a reading.
  std::vector<bool> matched_;
  QcEpisodes episodes_;
  // After finish(): the station, quantity and instant of each reading flagged for persistence.
  std::vector<std::tuple<std::size_t, Reading, std::int64_t>> persistent_;
  // The day of the stamps of the records last checked: a day's records share their date.
  DayOfStamps day_;
  // The stamp of the record before, and whether the autumn's repeated hour has begun on it.
  std::optional<RecordPlace> last_stamped_;
  std::int64_t repeated_hour_day_ = INT64_MIN;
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
