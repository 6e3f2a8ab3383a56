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

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/record_stamp.hpp"
#include "base/thread_budget.hpp"
#include "checks/check_batches.hpp"
#include "checks/episodes.hpp"
#include "checks/findings_index.hpp"
#include "checks/limits.hpp"
#include "checks/operator_word.hpp"
#include "checks/qc_finding.hpp"
#include "checks/record_places.hpp"
#include "checks/series_tests.hpp"
#include "export/record.hpp"
#include "export/station_table.hpp"

namespace tavrolin {

// How many threads of their own the tests run on, each taking a share of the stations' readings;
// none runs them on the caller's thread, as on one processor, where a second thread would only
// take turns with the walk.
struct CheckThreads {
  // `count` threads outside any budget, as a test asks; implicit, so that a count stands for them.
  CheckThreads(unsigned count = 0) : share(ThreadShare::unbudgeted(count)) {}
  explicit CheckThreads(ThreadShare taken) : share(std::move(taken)) {}
  ThreadShare share;
};
// As many as pay on the budget's processors, up to `most`, those it has free.
CheckThreads check_threads_that_pay(ThreadBudget& budget, unsigned most = UINT_MAX);

class ReadingChecks {
 public:
  // `limits` holds one entry per station of the table.
  ReadingChecks(const StationTable& stations, std::vector<QcLimits> limits, QcSwitches tests,
                CheckThreads threads = {});
  // Moved only before the first check or after finish(): the testers' threads work on this one.
  ReadingChecks(ReadingChecks&&) = default;
  ReadingChecks& operator=(ReadingChecks&&) = default;
  ReadingChecks(const ReadingChecks&) = delete;
  ReadingChecks& operator=(const ReadingChecks&) = delete;
  ~ReadingChecks() = default;

  // Tests the readings of the walk's next record, stamped `stamp` and read from line `line` of
  // the export at `path`, counted after the lines `passed` (see RecordPlaces::add), and gives
  // the record's number. Never throws for a cell: one that is no number is no reading.
  std::uint64_t check(const Record& record, const RecordStamp& stamp, std::string_view path,
                      std::uint64_t line, const std::shared_ptr<const PassedLines>& passed = {});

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

  // After finish(): the findings in file order, one per reading at its worst.
  std::span<const QcFinding> findings() const { return index_.findings(); }
  const RecordPlace& place(std::uint64_t record) const { return places_[record]; }
  // The line of a record in its file, the lines its reading passed counted once when first asked.
  std::uint64_t line_of(std::uint64_t record) const { return places_.line_of(places_[record]); }
  std::uint64_t records_checked() const { return places_.size(); }
  std::span<const std::string> files() const { return places_.files(); }
  // After finish(): the findings' episodes, and the operator's entries that matched no reading
  // ("accept at FILE:LINE"), accepts first, in the file's order.
  const QcEpisodes& episodes() const { return episodes_; }
  std::vector<std::string> unmatched_entries() const;
  const OperatorWord& operator_word() const { return series_.word(); }

  // After finish(): what the findings index tells (findings_index.hpp).
  Flag flag_of(std::uint64_t record, std::size_t station, Reading reading) const {
    return index_.flag_of(record, station, reading);
  }
  using StretchFlag = FindingsIndex::StretchFlag;
  StretchFlag stretch_within(std::size_t station, Reading reading, std::int64_t utc_from,
                             std::int64_t utc_to) const {
    return index_.stretch_within(station, reading, utc_from, utc_to);
  }
  // After finish(): rain day `day` (J, since 01/01/1970) of ISS station `station` when its
  // counter met a fault; nullptr for a day the counter rose through as it should.
  const RainCounterDay* rain_counter_day(std::size_t station, std::int64_t day) const {
    return series_.rain_counter_day(station, day);
  }

 private:
  void settle();
  void accept(std::vector<QcFinding>& found, std::vector<bool>& matched) const;

  SeriesTests series_;
  RecordPlaces places_;
  FindingsIndex index_;  // after finish()
  // After finish(): by entry, accepts then rejects, whether it matched a reading.
  std::vector<bool> matched_;
  QcEpisodes episodes_;
  // Last: its testers' threads end before the tests they run go.
  CheckBatches batches_;
};

}  // namespace tavrolin
