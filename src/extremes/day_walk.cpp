#include "extremes/day_walk.hpp"

#include <cstdint>

#include "base/legal_time.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "export/export_file.hpp"
#include "export/record.hpp"
#include "export/station_table.hpp"

namespace tavrolin {

namespace {

// Minute limits in legal minutes past the offset: one minute short of the full UTC hour, so that
// with one-minute records the limit record is the one stamped hh:59.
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

class DayWalk {
 public:
  DayWalk(const StationTable& stations, WalkFiles files, int NbJourLect, int NbJourMois,
          const DaySink& sink, std::optional<std::int64_t> coverage_from)
      : files_(files),
        NbJourLect_(NbJourLect),
        NbJourMois_(NbJourMois),
        sink_(sink),
        accumulators_(stations),
        current_(&files.previous) {
    if (coverage_from) accumulators_.count_coverage(*coverage_from);
    lead_in_columns_ = accumulators_.columns_read(kLeadIn);
    day_columns_ = accumulators_.columns_read(kDay);
    night_columns_ = accumulators_.columns_read(kNight);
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
  using LimitTest = bool (DayWalk::*)();

  WalkResult walk() {
    previous_month_tail();
    current_ = &files_.reference;
    current_->skip_lines(7);
    // Every cell that some phase reads is read ahead.
    current_->read_ahead(accumulators_.columns_read(), files_.reference_ahead);
    if (!lead_in()) return ended_early(0);
    select_cells(kFirstNight);
    accumulators_.start_day_J_humidity_gust_pressure(record_);
    if (!phase(kFirstNight, &DayWalk::reached_06UTC)) return ended_early(0);
    for (int K = 1; K <= NbJourLect_; ++K) {
      if (!close_day(K)) return ended_early(K - 1);
      sink_(DateCour_, accumulators_.day_J());
      accumulators_.roll_over();
    }
    return {NbJourLect_, true, {}, false};
  }

  // Day K from its 06 UTC limit record to the 06 UTC limit record of the next day. False when
  // the input ended first.
  bool close_day(int K) {
    DateCour_.assign(record_.DateLue());
    select_cells(kDay);
    accumulators_.start_TempMaxJ(record_);
    if (!phase(kDay, &DayWalk::reached_18UTC)) return false;
    accumulators_.start_TempMinJP1(record_);
    TS24h00UTC_ = end_of_DateCour();
    const bool last_day = K == NbJourLect_;
    lacking_next_ = last_day && files_.next == nullptr;
    const bool evening_complete = evening();
    select_cells(kNight);
    if (evening_complete) {
      accumulators_.start_day_JP1_humidity_gust_pressure(record_);
    } else if (!last_day || files_.next == nullptr) {
      return false;
    }
    // On the last day the reference file may end before 24 UTC: its last record was applied like
    // every record of the window, and the day-J+1 set it would start is never written.
    if (last_day && files_.next != nullptr && !hand_over()) return false;
    return phase(kNight, &DayWalk::reached_06UTC);
  }

  void previous_month_tail() {
    current_->skip_lines(6);
    // Each thread that tests records keeps its own offsets.
    const auto make_test = [NbJourMois = NbJourMois_] {
      return RecordTest([NbJourMois, offsets = LegalTimeOffsets()](const Record& record) mutable {
        return reached_previous_18UTC(record, NbJourMois, offsets);
      });
    };
    current_->search_ahead(make_test, files_.previous_ahead);
    const bool found = current_->search(record_, make_test());
    select_cells(kLeadIn);
    if (found) {
      accumulators_.start_TempMinJ(record_);
    } else if (!current_->held_line().empty()) {
      // Without a limit record the file's last record stands as one.
      // Cut like the walk's records: a full cut of a long line would hold an offset per cell.
      Record last;
      last.select_columns(lead_in_columns_);
      last.assign(current_->held_line());
      accumulators_.start_TempMinJ(last);
    } else {
      accumulators_.start_TempMinJ(Record{});
    }
    while (current_->read_record(record_)) accumulators_.apply(record_, kLeadIn);
    current_->close();
  }

  // The lead-in tests each record before it applies it.
  bool lead_in() {
    if (!current_->read_record(record_)) return false;
    while (!reached_00UTC()) {
      accumulators_.apply(record_, kLeadIn);
      if (!current_->read_record(record_)) return false;
    }
    return true;
  }

  // Applies the record that opened the phase and every later one up to, not including, the limit
  // record. False when the file ended before the limit.
  bool phase(const Selection& selection, LimitTest reached) {
    select_cells(selection);
    for (;;) {
      accumulators_.apply(record_, selection);
      if (!current_->read_record(record_)) return false;
      if ((this->*reached)()) return true;
    }
  }

  // A record whose date-time cell is empty is never the 24 UTC limit record, and it is applied
  // with the time text of the record before it.
  bool evening() {
    HeureLue_.assign(record_.HeureLue());
    for (;;) {
      accumulators_.apply(record_, kEvening, HeureLue_);
      if (!current_->read_record(record_)) return false;
      if (record_.DateHeure().empty()) continue;
      HeureLue_.assign(record_.HeureLue());
      if (reached_24UTC()) return true;
    }
  }

  // Only the cells that the phase reads are cut and read as numbers: a cell that no phase reads
  // costs nothing, and ends nothing when it does not convert.
  void select_cells(const Selection& selection) {
    const std::vector<std::size_t>* columns = &lead_in_columns_;
    if (selection.rain) {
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
    return current_->read_record(record_);
  }

  WalkResult ended_early(int days_closed) const {
    if (days_closed >= NbJourLect_) return {days_closed, true, {}, false};
    return {days_closed, false, current_->path(), lacking_next_};
  }

  int offset_minutes() { return offsets_.offset(record_.DateLue()) * 60; }

  bool reached_00UTC() {
    const int minutes = record_.TimeLu();
    return minutes >= offset_minutes();
  }
  bool reached_06UTC() {
    const int minutes = record_.TimeLu();
    return minutes >= offset_minutes() + k06UTC;
  }
  bool reached_18UTC() {
    const int minutes = record_.TimeLu();
    return minutes >= offset_minutes() + k18UTC;
  }
  // 24 UTC falls on the next legal date, so whole date-times are compared.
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
  const int NbJourLect_;
  // Days of the previous month, whose last day's 18 UTC starts the walk; the reference month's
  // length is the run's NbJourMoisPrec.
  const int NbJourMois_;
  const DaySink& sink_;
  Accumulators accumulators_;
  ExportFile* current_;
  bool lacking_next_ = false;  // on the last day past 18 UTC, with no next-month file
  Record record_;
  std::string DateCour_;
  std::string HeureLue_;
  LegalTimeOffsets offsets_;
  std::vector<std::size_t> lead_in_columns_;  // the minimum temperature alone
  std::vector<std::size_t> day_columns_;      // and the humidity, gust and pressure
  std::vector<std::size_t> night_columns_;    // and the rain
  const std::vector<std::size_t>* selected_ = nullptr;
  std::int64_t TS24h00UTC_ = 0;
};

}  // namespace

WalkResult walk_days(const StationTable& stations, WalkFiles files, int NbJourLect, int NbJourMois,
                     const DaySink& sink, std::optional<std::int64_t> coverage_from) {
  return DayWalk(stations, files, NbJourLect, NbJourMois, sink, coverage_from).run();
}

}  // namespace tavrolin
