#include "extremes/day_walk.hpp"

#include <cmath>
#include <cstdint>

#include "base/calendar.hpp"
#include "base/legal_time.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "checks/reading_checks.hpp"
#include "export/export_file.hpp"
#include "export/record.hpp"
#include "export/station_table.hpp"

namespace tavrolin {

namespace {

// Minute limits in legal minutes past the offset: one minute short of the full UTC hour, so that
// with one-minute records the limit record is the one stamped hh:59.
constexpr int k00UTC = 0;
constexpr int k06UTC = 359;
constexpr int k18UTC = 1079;
// The previous month's limit is the full 18 hours.
constexpr int kPrevious18UTC = 1080;

// The previous month's limit: the day of the month and the minutes are compared, never the
// month, so that a record of another month's day NbJourMois is a limit too. The offset is looked up
// only for records of that day.
bool reached_previous_18UTC(const Record& record, int NbJourMois, LegalTimeOffsets& offsets) {
  const int day = record.JourLu();
  const int minutes = record.TimeLu();
  return day == NbJourMois && minutes >= offsets.offset(record.DateLue()) * 60 + kPrevious18UTC;
}

// A limit of a window: the first record at or after it reaches it. It falls on a legal date, the
// date of day K for its 06 and 18 UTC and the date after for its 24 UTC; a record of a later date
// is past it and one of an earlier date is not, whatever their clocks read, so that a window
// after an outage holds its own day's records and no other day's.
struct Limit {
  std::int64_t day = 0;  // the legal date, in days since 01/01/1970
  int minutes = 0;       // on that date, legal minutes past the offset
};

class DayWalk {
 public:
  DayWalk(const StationTable& stations, WalkFiles files, YearMonth month, int NbJourLect,
          const DaySink& sink, bool count_coverage, ReadingChecks* checks)
      : files_(files),
        month_(month),
        day_1_(days_from_civil(month.year, month.month, 1)),
        NbJourLect_(NbJourLect),
        NbJourMois_(days_in_month(month_before(month).year, month_before(month).month)),
        sink_(sink),
        accumulators_(stations),
        checks_(checks),
        current_(&files.previous) {
    if (count_coverage) accumulators_.count_coverage(day_1_);
    lead_in_columns_ = accumulators_.columns_read(kLeadIn);
    day_columns_ = accumulators_.columns_read(kDay);
    night_columns_ = accumulators_.columns_read(kNight);
    all_columns_ = accumulators_.columns_read();
  }

  WalkResult run() {
    try {
      return walk();
    } catch (RunError& error) {
      if (!error.has_location()) error.set_location(current_->path(), current_->line_number());
      throw;
    }
  }

 private:
  WalkResult walk() {
    previous_month_tail();
    current_ = &files_.reference;
    current_->skip_lines(7);
    // Every cell that some phase reads is read ahead.
    current_->read_ahead(all_columns_,
                         files_.reference_ahead.value_or(current_->read_ahead_settings()));
    if (!lead_in()) return ended_early(0);
    select_cells(kFirstNight);
    accumulators_.start_day_J_humidity_gust_pressure(record_within({day_1_ + 1, k00UTC}));
    if (!phase(kFirstNight, {day_1_, k06UTC})) return ended_early(0);
    for (int K = 1; K <= NbJourLect_; ++K) {
      if (!close_day(K)) return ended_early(K - 1);
      if (checks_ != nullptr) check_day();
      sink_(DateCour_, accumulators_.day_J());
      accumulators_.roll_over();
    }
    return {NbJourLect_, true, {}, false};
  }

  // Day K from its 06 UTC limit record to the 06 UTC limit record of the next day. False when
  // the input ended first.
  bool close_day(int K) {
    const std::int64_t day = day_1_ + K - 1;
    DateCour_ = date_text(K, month_.month, month_.year);
    select_cells(kDay);
    accumulators_.start_TempMaxJ(record_within({day + 1, k06UTC}));
    if (!phase(kDay, {day, k18UTC})) return false;
    accumulators_.start_TempMinJP1(record_within({day + 1, k18UTC}));
    TS24h00UTC_ = end_of_DateCour();
    const bool last_day = K == NbJourLect_;
    lacking_next_ = last_day && files_.next == nullptr;
    const bool evening_complete = evening({day + 1, k00UTC});
    select_cells(kNight);
    if (evening_complete) {
      accumulators_.start_day_JP1_humidity_gust_pressure(record_within({day + 2, k00UTC}));
    } else if (!last_day || files_.next == nullptr) {
      return false;
    }
    // On the last day the reference file may end before 24 UTC: its last record was applied like
    // every record of the window, and the day-J+1 set it would start is never written.
    if (last_day && files_.next != nullptr && !hand_over()) return false;
    // The day's rain is the last reading the night applies: none when it applies no record.
    accumulators_.clear_PluieJour();
    return phase(kNight, {day + 1, k06UTC});
  }

  void previous_month_tail() {
    current_->skip_lines(6);
    // Each thread that tests records keeps its own offsets.
    const auto make_test = [NbJourMois = NbJourMois_] {
      return RecordTest([NbJourMois, offsets = LegalTimeOffsets(),
                         stamps = StampCheck()](const Record& record) mutable {
        stamps.check(record.DateHeure());
        return reached_previous_18UTC(record, NbJourMois, offsets);
      });
    };
    current_->search_ahead(make_test,
                           files_.previous_ahead.value_or(current_->read_ahead_settings()));
    const bool found = current_->search(record_, make_test());
    select_cells(kLeadIn);
    if (found) {
      if (checks_ != nullptr) check_record(record_);
      accumulators_.start_TempMinJ(record_);
    } else if (!current_->held_line().empty()) {
      // Without a limit record the file's last record stands as one.
      // Cut like the walk's records: a full cut of a long line would hold an offset per cell.
      Record last;
      last.select_columns(*selected_);
      last.assign(current_->held_line());
      if (checks_ != nullptr) check_record(last);
      accumulators_.start_TempMinJ(last);
    } else {
      accumulators_.start_TempMinJ(Record{});
    }
    while (read_record()) accumulators_.apply(record_, kLeadIn);
    current_->close();
  }

  // The lead-in tests each record before it applies it.
  bool lead_in() {
    if (!read_record()) return false;
    const Limit limit{day_1_, k00UTC};
    while (!reached(limit)) {
      accumulators_.apply(record_, kLeadIn);
      if (!read_record()) return false;
    }
    return true;
  }

  // Applies the record that opened the phase and every later one up to, not including, the limit
  // record; nothing when the record that opened it is past the limit already, as after an outage.
  // False when the file ended before the limit.
  bool phase(const Selection& selection, const Limit& limit) {
    select_cells(selection);
    if (reached(limit)) return true;
    for (;;) {
      accumulators_.apply(record_, selection);
      if (!read_record()) return false;
      if (reached(limit)) return true;
    }
  }

  // A record whose date-time cell is empty is never the 24 UTC limit record, and it is applied
  // with the time text of the record before it. The record that opens the evening has been read
  // for its clock already, and is tested like the limits of the other phases.
  bool evening(const Limit& limit) {
    if (reached(limit)) return true;
    HeureLue_.assign(record_.HeureLue());
    for (;;) {
      accumulators_.apply(record_, kEvening, HeureLue_);
      if (!read_record()) return false;
      if (record_.DateHeure().empty()) continue;
      HeureLue_.assign(record_.HeureLue());
      if (reached_24UTC()) return true;
    }
  }

  // Only the cells that the phase reads are cut and read as numbers: a cell that no phase reads
  // costs nothing, and ends nothing when it does not convert.
  // With the checks every phase cuts every cell that they read.
  void select_cells(const Selection& selection) {
    const std::vector<std::size_t>* columns = &lead_in_columns_;
    if (checks_ != nullptr) {
      columns = &all_columns_;
    } else if (selection.rain) {
      columns = &night_columns_;
    } else if (selection.humidity_gust_pressure != Target::None) {
      columns = &day_columns_;
    }
    if (columns == selected_) return;
    record_.select_columns(*columns);
    selected_ = columns;
  }

  bool hand_over() {
    files_.reference.close();
    current_ = files_.next;
    current_->skip_lines(7);
    return read_record();
  }

  // The walk's next record, its date and time checked; handed to the checks, when there are any,
  // before it is applied.
  bool read_record() {
    if (!current_->read_record(record_)) return false;
    stamps_.check(record_.DateHeure());
    if (checks_ != nullptr) check_record(record_);
    return true;
  }

  void check_record(const Record& record) {
    const auto line = static_cast<std::uint64_t>(current_->line_number());
    accumulators_.number_record(checks_->check(record, current_->path(), line));
  }

  // Day J's minimum and maximum temperatures of each station, as finished.
  void check_day() {
    const std::span<const DayJSet> day = accumulators_.day_J();
    for (std::size_t n = 0; n < day.size(); ++n) {
      const auto value = [](const TimedExtreme& e) {
        return e.value == kSentinelValue ? std::nan("") : e.value;
      };
      checks_->check_day(n, value(day[n].TempMinJ), day[n].TempMinJ.record, value(day[n].TempMaxJ),
                         day[n].TempMaxJ.record);
    }
  }

  WalkResult ended_early(int days_closed) const {
    if (days_closed >= NbJourLect_) return {days_closed, true, {}, false};
    return {days_closed, false, current_->path(), lacking_next_};
  }

  // The current record, to start the accumulators that open at it; no record when it lies past
  // `end`, the end of their window, which then starts empty.
  const Record& record_within(const Limit& end) { return reached(end) ? no_record_ : record_; }

  bool reached(const Limit& limit) {
    const int minutes = record_.TimeLu();
    const LegalDate& date = offsets_.date(record_.DateLue());
    if (date.day != limit.day) return date.day > limit.day;
    return minutes >= date.offset * 60 + limit.minutes;
  }
  // Within the evening the date-time is read whole. 24 UTC falls on the next legal date; a
  // record of that date reaches it from 00 UTC, a record of any later date at once, as in
  // reached().
  bool reached_24UTC() {
    const auto read = seconds_since_1970(record_.DateHeure());
    if (!read) {
      throw RunError('"' + std::string(record_.DateHeure()) + "\" is not a valid date and time");
    }
    return *read >= TS24h00UTC_ + std::int64_t{offsets_.offset(record_.DateLue())} * 3600;
  }

  std::int64_t end_of_DateCour() const {
    const std::string text = DateCour_ + " 23:59:59";
    const auto seconds = seconds_since_1970(text);
    if (!seconds) throw RunError('"' + text + "\" is not a valid date and time");
    return *seconds;
  }

  WalkFiles files_;
  const YearMonth month_;
  const std::int64_t day_1_;  // the reference month's first day, in days since 01/01/1970
  const int NbJourLect_;
  // Days of the previous month, whose last day's 18 UTC starts the walk; the reference month's
  // length is the run's NbJourMoisPrec.
  const int NbJourMois_;
  const DaySink& sink_;
  Accumulators accumulators_;
  ReadingChecks* checks_;  // none without the report
  ExportFile* current_;
  bool lacking_next_ = false;  // on the last day past 18 UTC, with no next-month file
  Record record_;
  const Record no_record_;  // starts an accumulator with the sentinel
  std::string DateCour_;
  std::string HeureLue_;
  LegalTimeOffsets offsets_;
  StampCheck stamps_;
  std::vector<std::size_t> lead_in_columns_;  // the minimum temperature alone
  std::vector<std::size_t> day_columns_;      // and the humidity, gust and pressure
  std::vector<std::size_t> night_columns_;    // and the rain
  std::vector<std::size_t> all_columns_;      // every reading: read ahead, and for the checks
  const std::vector<std::size_t>* selected_ = nullptr;
  std::int64_t TS24h00UTC_ = 0;
};

}  // namespace

WalkResult walk_days(const StationTable& stations, WalkFiles files, YearMonth month, int NbJourLect,
                     const DaySink& sink, bool count_coverage, ReadingChecks* checks) {
  return DayWalk(stations, files, month, NbJourLect, sink, count_coverage, checks).run();
}

}  // namespace tavrolin
