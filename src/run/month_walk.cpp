/*
 * Opens a month's three exports, walks its days and gathers the result as one ComputedMonth for a
 * caller that wants days and figures rather than files. computed_month drives the rest: it opens
 * the exports, stops if the previous or reference one is not there, reads the stations, builds the
 * report frame, then has the walk fill in the days. The checks live inside the report and are lent
 * to the walk by pointer. Lines for stderr collect in one local stream and leave as the month's
 * diagnostics, and a RunError becomes a BadExport month instead of reaching the caller.
 */
#include "run/month_walk.hpp"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>

#include "base/calendar.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "report/month_figures.hpp"
#include "report/month_report.hpp"
#include "report/quality.hpp"

namespace tavrolin {

namespace {

// As many workers as pay for the export, up to `most`.
ReadAheadSettings ahead(const ExportFile& file, unsigned most) {
  ReadAheadSettings settings = file.read_ahead_settings();
  // Only ever lowers the file's own figure: 4 workers under a cap of 2 become 2, while
  // kAsManyAsPay leaves the 4 as they are.
  settings.workers = std::min(settings.workers, most);
  return settings;
}

// The line of an export that did not open, GNU style with the system's message.
void tell_open_failure(const ExportFile& file, std::ostream& err) {
  err << "tavrolin: " << file.path() << ": "
      << std::generic_category().message(file.open_result().error) << '\n';
}

}  // namespace

// A failed open is not reported here; callers look at each file's open_result or is_open before
// relying on it.
MonthExports::MonthExports(const ReferencePeriod& period, SystemCalls& calls)
    : previous(period.NomFichLectPrec, calls),
      reference(period.NomFichLect, calls),
      next(period.NomFichLectSuiv, calls) {}

WalkResult walk_month(const ReferencePeriod& period, MonthExports& exports,
                      const StationTable& stations, const DaySink& sink, bool count_coverage,
                      unsigned most_read_ahead, ReadingChecks* checks) {
  // A next export that is not open is passed as a null pointer, so the walk can run without it.
  // The previous and reference exports are passed as they are, which is why computed_month checks
  // them first.
  return walk_days(
      stations,
      {exports.previous, exports.reference, exports.next.is_open() ? &exports.next : nullptr,
       ahead(exports.reference, most_read_ahead), ahead(exports.previous, most_read_ahead)},
      {period.AnRef, period.MoisRef}, period.NbJourLect, sink, count_coverage, checks);
}

MonthReport month_report_frame(const ReferencePeriod& period, const StationTable& stations,
                               const RunConfig& config, CheckThreads check_threads) {
  MonthReport month;
  month.year = period.AnRef;
  month.month = period.MoisRef;
  // NbJourMoisPrec is used as the length of the month being reported, here and in
  // tell_where_input_ran_out, while NbJourLect is how many of its days are walked.
  month.days_in_month = period.NbJourMoisPrec;
  month.stations = shown_stations(stations);
  month.station_info = config.info_of(stations);
  month.checks.emplace(stations, config.limits_of(stations), config.tests, check_threads);
  return month;
}

void tell_where_input_ran_out(const ReferencePeriod& period, const WalkResult& walk,
                              const OpenResult& next_open, std::ostream& err) {
  // Days close in order from day 1, so with 27 closed the day to name is the 28th.
  const std::string missing_day = date_text(walk.days_closed + 1, period.MoisRef, period.AnRef);
  // The next export is blamed only when the walk was to reach the month's last day; a run that
  // stops earlier in the month falls to the other message.
  const bool whole_month = period.NbJourLect == period.NbJourMoisPrec;
  if (walk.lacked_next && whole_month && next_open.status == OpenStatus::Other) {
    err << period.NomFichLectSuiv
        << ": cannot be read: " << std::generic_category().message(next_open.error) << "; day "
        << missing_day << " is not complete without it";
  } else {
    err << walk.ended_early << ": the records end before day " << missing_day << " is complete";
  }
}

void tell_cut_short(const MonthExports& exports, std::ostream& err) {
  for (const ExportFile* file : {&exports.previous, &exports.reference, &exports.next}) {
    if (file->cut_short_line() == 0) continue;
    err << file->path() << ':' << file->cut_short_line()
        << ": the last line has no line end and fewer cells than the record before it: "
           "left out as a record cut short\n";
  }
}

ComputedMonth computed_month(const ReferencePeriod& period, const RunConfig& config,
                             const MonthThreads& threads, SystemCalls& calls) {
  ComputedMonth month;
  month.month = {period.AnRef, period.MoisRef};
  std::ostringstream err;
  try {
    MonthExports exports(period, calls);
    // The next export is not tested here, because the month can be walked without it. The first
    // failure ends the month with a single line.
    for (const ExportFile* file : {&exports.previous, &exports.reference}) {
      if (file->open_result().status == OpenStatus::Found) continue;
      tell_open_failure(*file, err);
      month.end = MonthEnd::BadExport;
      month.diagnostics = err.str();
      return month;
    }
    const StationTable stations = read_station_line(exports.previous);
    // The checks decide which values count for the records: an error never becomes one.
    MonthReport report = month_report_frame(period, stations, config, threads.checks);
    const WalkResult walk = walk_month(
        period, exports, stations,
        [&](std::string_view date, std::span<const DayJSet> day) {
          report.days.push_back(report_day_of(date, day));
        },
        true, threads.most_read_ahead, &*report.checks);
    tell_cut_short(exports, err);
    // With NbJourLect 31 and 30 days closed, only the last day lacks the next export, and the
    // month counts as complete. With 29 closed, more than the last day is lacking, so the month
    // ended early.
    const bool waits_for_next =
        walk.lacked_next && !exports.next.is_open() && walk.days_closed + 1 == period.NbJourLect;
    report.complete = walk.complete || waits_for_next;
    if (!report.complete) {
      report.ended_early = walk.ended_early;
      tell_where_input_ran_out(period, walk, exports.next.open_result(), err);
      err << '\n';
      month.end = MonthEnd::EndedEarly;
    }
    // Must follow the walk, which feeds the checks, and precede month_figures, since the checks
    // decide which values count. A month that ended early goes through here too and keeps the days
    // it has.
    settle_checks(report);
    month.figures = month_figures(report.stations, report.days);
    // Moved only after the figures are computed, because month_figures still reads the stations
    // and days of `report`.
    month.report = std::move(report);
  } catch (const RunError& error) {
    // Whichever step threw, the month comes back with neither report nor figures, and the lines
    // already written to `err` stay ahead of this one.
    err << error.diagnostic() << '\n';
    month.end = MonthEnd::BadExport;
    month.report.reset();
    month.figures.clear();
  }
  month.diagnostics = err.str();
  return month;
}

}  // namespace tavrolin
