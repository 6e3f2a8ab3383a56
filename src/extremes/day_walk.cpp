#include "extremes/day_walk.hpp"

#include <cmath>
#include <cstdint>
#include <new>

#include "base/calendar.hpp"
#include "base/day_windows.hpp"
#include "base/instant.hpp"
#include "base/legal_time.hpp"
#include "base/record_stamp.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "checks/reading_checks.hpp"
#include "export/export_file.hpp"
#include "export/record.hpp"
#include "export/station_table.hpp"

namespace tavrolin {

namespace {

// A limit of a window: the first record at or after it reaches it. It falls on a legal date, the
// date of day K for its 06 and 18 UTC and the date after for its 24 UTC; a record of a later date
// is past it and one of an earlier date is not, whatever their clocks read, so that a window
// after an outage holds its own day's records and no other day's.
struct Limit {
  std::int64_t day = 0;  // the legal date, in days since 01/01/1970
  int minutes = 0;       // on that date, legal minutes past the offset
};

// The 06 and 18 UTC tests come one minute short of the full hour, so that with one-minute records
// the limit record is the one stamped hh:59; the day's midnights and the previous month's 18 UTC
// are tested at the full hour.
constexpr Minutes kHourLimitEarly{1};
constexpr Minutes early_of(Minutes at) {
  return at % kWindowLength == Minutes{0} ? Minutes{0} : kHourLimitEarly;
}

// The date a limit at `limit` falls on and the minutes past that date's 00 UTC.
constexpr Limit limit_of(UtcMinutes limit) {
  return {day_of(limit), static_cast<int>(minute_of_day(limit).count())};
}

// The limit at a UTC time of the window table, `at` from 00 UTC of day J, as the walk tests it.
constexpr Limit limit_at(std::int64_t day_J, Minutes at) {
  return limit_of(utc_midnight(day_J) + at - early_of(at));
}

// The window starts and ends the walk tests, of day J.
constexpr Limit start_TempMax(std::int64_t day_J) {
  return limit_at(day_J, kTempMaxWindow.start);
}
constexpr Limit end_TempMax(std::int64_t day_J) {
  return limit_at(day_J, kTempMaxWindow.end());
}
constexpr Limit end_TempMin(std::int64_t day_J) {
  return limit_at(day_J, kTempMinWindow.end());
}
constexpr Limit start_utc_day(std::int64_t day_J) {
  return limit_at(day_J, kUtcDayWindow.start);
}
constexpr Limit end_utc_day(std::int64_t day_J) {
  return limit_at(day_J, kUtcDayWindow.end());
}

// The previous month's limit: the start of day 1's minimum temperature, on the month's last day.
// The day of the month and the minutes are compared, never the month, so that a record of another
// month's day NbJourMois is a limit too. The offset is looked up only for records of that day.
bool reached_previous_18UTC(const Record& record, int NbJourMois, LegalTimeOffsets& offsets) {
  static constexpr int kMinutes = limit_of(kTempMinWindow.start_on(1)).minutes;
  const int day = record.JourLu();
  const int minutes = record.TimeLu();
  return day == NbJourMois && minutes >= offsets.offset(record.DateLue()) * 60 + kMinutes;
}

class DayWalk {
 public:
  DayWalk(const StationTable& stations, WalkFiles files, YearMonth month, int NbJourLect,
          const DaySink& sink, bool count_coverage, ReadingChecks* checks,
          std::span<const LeftOutCell> left_out)
      : files_(files),
        month_(month),
        day_1_(days_from_civil(month.year, month.month, 1)),
        NbJourLect_(NbJourLect),
        NbJourMois_(days_in_month(month_before(month).year, month_before(month).month)),
        sink_(sink),
        accumulators_(stations),
        checks_(checks),
        left_out_(left_out),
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
    } catch (const std::bad_alloc&) {
      throw out_of_memory(current_->path(), current_->line_number());
    }
  }

 private:
  WalkResult walk() {
    previous_month_tail();
    current_ = &files_.reference;
    current_->skip_lines(ExportFile::kHeaderBlockLines);
    // Every cell that some phase reads is read ahead.
    current_->read_ahead(all_columns_, files_.reference_ahead.value_or(ReadAheadSettings{}));
    if (!lead_in()) return ended_early(0);
    select_cells(kFirstNight);
    accumulators_.start_day_J_humidity_gust_pressure(record_within(end_utc_day(day_1_)));
    if (!phase(kFirstNight, start_TempMax(day_1_))) return ended_early(0);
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
    accumulators_.start_TempMaxJ(record_within(end_TempMax(day)));
    if (!phase(kDay, end_TempMin(day))) return false;
    accumulators_.start_TempMinJP1(record_within(end_TempMin(day + 1)));
    TS24h00UTC_ = last_second_of_utc_day(day);
    const bool last_day = K == NbJourLect_;
    lacking_next_ = last_day && files_.next == nullptr;
    const bool evening_complete = evening(end_utc_day(day));
    select_cells(kNight);
    if (evening_complete) {
      accumulators_.start_day_JP1_humidity_gust_pressure(record_within(end_utc_day(day + 1)));
    } else if (!last_day || files_.next == nullptr) {
      return false;
    }
    // On the last day the reference file may end before 24 UTC: its last record was applied like
    // every record of the window, and the day-J+1 set it would start is never written.
    if (last_day && files_.next != nullptr && !hand_over()) return false;
    // The day's rain is the last reading the night applies: none when it applies no record.
    accumulators_.clear_PluieJour();
    return phase(kNight, end_TempMax(day));
  }

  void previous_month_tail() {
    // The station line was read already.
    current_->skip_lines(ExportFile::kHeaderBlockLines - 1);
    // Each thread that tests records keeps its own offsets.
    const auto make_test = [NbJourMois = NbJourMois_] {
      return RecordTest([NbJourMois, offsets = LegalTimeOffsets(),
                         stamps = StampReader()](const Record& record) mutable {
        if (!stamps.read(record.DateHeure()).real) require_calendar_stamp(record.DateHeure());
        return reached_previous_18UTC(record, NbJourMois, offsets);
      });
    };
    // The records before the evening are read only when its end cannot tell where it starts.
    if (!files_.previous_from_end || !current_->start_at_passing_tail(make_test())) {
      current_->search_ahead(make_test, files_.previous_ahead.value_or(ReadAheadSettings{}));
    }
    const bool found = current_->search(record_, make_test());
    select_cells(kLeadIn);
    if (found) {
      take_stamp(record_);
      accumulators_.start_TempMinJ(record_);
    } else if (!current_->held_line().empty()) {
      // Without a limit record the file's last record stands as one.
      // Cut like the walk's records: a full cut of a long line would hold an offset per cell.
      Record last;
      last.select_columns(*selected_);
      last.assign(current_->held_line());
      take_stamp(last);
      accumulators_.start_TempMinJ(last);
    } else {
      accumulators_.stamp_record(RecordStamp{});
      accumulators_.start_TempMinJ(Record{});
    }
    while (read_record()) accumulators_.apply(record_, kLeadIn);
    current_->close();
  }

  // The lead-in tests each record before it applies it.
  bool lead_in() {
    if (!read_record()) return false;
    require_logger_record(record_.line());
    const Limit limit = start_utc_day(day_1_);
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
    current_->skip_lines(ExportFile::kHeaderBlockLines);
    if (!read_record()) return false;
    require_logger_record(record_.line());
    return true;
  }

  // The walk's next record, its stamp read.
  bool read_record() {
    if (!current_->read_record(record_)) return false;
    take_stamp(record_);
    return true;
  }

  // The record's stamp, read once for the walk's limits, the coverage and the checks; the record
  // is handed to the checks, when there are any, before it is applied. Its number is the checks'
  // or, with cells left out, its place in the walk, which is the same.
  void take_stamp(Record& record) {
    stamp_ = stamps_.read(record.DateHeure());
    if (!stamp_.real) require_calendar_stamp(record.DateHeure());
    accumulators_.stamp_record(stamp_);
    std::uint64_t number = records_taken_++;
    if (checks_ != nullptr) {
      // The lines the previous month's reading passed are counted only if a finding names one
      // of its lines.
      const auto line = static_cast<std::uint64_t>(current_->line_number_after_passed());
      number = checks_->check(record, stamp_, current_->path(), line, current_->passed_lines());
    } else if (left_out_.empty()) {
      return;
    }
    accumulators_.number_record(number);
    if (next_left_out_ < left_out_.size() && left_out_[next_left_out_].record == number) {
      leave_out_cells(record, number);
    }
  }

  // The record as if its cells left out held no reading: it is cut again from a copy of its line
  // with the missing marker in their place.
  void leave_out_cells(Record& record, std::uint64_t number) {
    const std::string_view line = record.line();
    left_out_line_.clear();
    std::size_t copied = 0;
    for (; next_left_out_ < left_out_.size() && left_out_[next_left_out_].record == number;
         ++next_left_out_) {
      const std::string_view cell = record.cell(left_out_[next_left_out_].column);
      if (cell.empty()) continue;
      const auto begin = static_cast<std::size_t>(cell.data() - line.data());
      left_out_line_.append(line.substr(copied, begin - copied)).append(kMissingMarker);
      copied = begin + cell.size();
    }
    left_out_line_.append(line.substr(copied));
    record.assign(left_out_line_);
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
    if (!stamp_.real) return reached_as_written(limit);
    if (stamp_.day != limit.day) return stamp_.day > limit.day;
    return stamp_.minutes >= stamp_.offset * 60 + limit.minutes;
  }
  // The same test on a stamp that is no real date and time, its fields read where they stand:
  // one that is no number ends the run.
  bool reached_as_written(const Limit& limit) {
    const int minutes = record_.TimeLu();
    const LegalDate& date = offsets_.date(record_.DateLue());
    if (date.day != limit.day) return date.day > limit.day;
    return minutes >= date.offset * 60 + limit.minutes;
  }
  // Within the evening the date-time is read whole. 24 UTC falls on the next legal date; a
  // record of that date reaches it from 00 UTC, a record of any later date at once, as in
  // reached().
  bool reached_24UTC() {
    constexpr std::int64_t kSecondsPerMinute = 60;
    constexpr std::int64_t kSecondsPerHour = 3600;
    if (stamp_.real && record_.DateHeure().size() == kDateTimeField.length) {
      const std::int64_t seconds =
          (stamp_.day * (Days{1} / Minutes{1}) + stamp_.minutes) * kSecondsPerMinute;
      return seconds >= TS24h00UTC_ + std::int64_t{stamp_.offset} * kSecondsPerHour;
    }
    // A stamp with seconds, or with more after it, is read whole.
    const auto read = seconds_since_1970(record_.DateHeure());
    if (!read) {
      throw RunError('"' + std::string(record_.DateHeure()) + "\" is not a valid date and time");
    }
    return *read >=
           TS24h00UTC_ + std::int64_t{offsets_.offset(record_.DateLue())} * kSecondsPerHour;
  }

  // The last second of the day's UTC window, in seconds since 1970: the records' legal seconds
  // reach it, less their offset, from the window's end.
  static std::int64_t last_second_of_utc_day(std::int64_t day_J) {
    using std::chrono::seconds;
    return (std::chrono::time_point_cast<seconds>(kUtcDayWindow.end_on(day_J)) - seconds{1})
        .time_since_epoch()
        .count();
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
  std::span<const LeftOutCell> left_out_;
  std::size_t next_left_out_ = 0;  // the first of left_out_ past the records taken
  std::uint64_t records_taken_ = 0;
  std::string left_out_line_;  // the line of the record last taken with cells left out
  ExportFile* current_;
  bool lacking_next_ = false;  // on the last day past 18 UTC, with no next-month file
  Record record_;
  StampReader stamps_;
  RecordStamp stamp_;       // record_'s, or the last record's the walk took
  const Record no_record_;  // starts an accumulator with the sentinel
  std::string DateCour_;
  std::string HeureLue_;
  LegalTimeOffsets offsets_;
  std::vector<std::size_t> lead_in_columns_;  // the minimum temperature alone
  std::vector<std::size_t> day_columns_;      // and the humidity, gust and pressure
  std::vector<std::size_t> night_columns_;    // and the rain
  std::vector<std::size_t> all_columns_;      // every reading: read ahead, and for the checks
  const std::vector<std::size_t>* selected_ = nullptr;
  std::int64_t TS24h00UTC_ = 0;
};

}  // namespace

WalkResult walk_days(const StationTable& stations, WalkFiles files, YearMonth month, int NbJourLect,
                     const DaySink& sink, bool count_coverage, ReadingChecks* checks,
                     std::span<const LeftOutCell> left_out) {
  return DayWalk(stations, files, month, NbJourLect, sink, count_coverage, checks, left_out).run();
}

UtcMinutes walked_minutes(std::int64_t legal_minutes) {
  const LegalMinutes legal{Minutes{legal_minutes}};
  return UtcMinutes{legal.time_since_epoch() - Hours{whole_day_offset(day_of(legal))}};
}

WalkedWindow walked_window(const DayWindow& window, std::int64_t day_J, std::int64_t day_1) {
  const Minutes early = early_of(window.start);
  const bool from_previous_month = day_J == day_1 && window.start < Minutes{0};
  return {window.start_on(day_J) - (from_previous_month ? Minutes{0} : early),
          window.end_on(day_J) - early_of(window.end())};
}

}  // namespace tavrolin
