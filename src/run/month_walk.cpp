#include "run/month_walk.hpp"

#include <sys/stat.h>

#include <ostream>
#include <sstream>
#include <string>
#include <system_error>

#include "base/calendar.hpp"
#include "base/run_error.hpp"
#include "report/month_figures.hpp"

namespace tavrolin {

namespace {

// The size of the file at `path`, 0 when it cannot be known: the export is then read on the walk's
// own thread.
std::size_t file_size(const std::string& path, SystemCalls& calls) {
  struct stat status {};
  if (retry_interrupted([&] { return calls.stat(path.c_str(), &status); }) != 0 ||
      status.st_size < 0) {
    return 0;
  }
  return static_cast<std::size_t>(status.st_size);
}

ReadAheadSettings ahead(const std::string& path, ReadAhead read_ahead, SystemCalls& calls) {
  if (read_ahead == ReadAhead::Never) return {};
  return {read_ahead_workers(file_size(path, calls))};
}

// The line of an export that did not open, GNU style with the system's message.
void tell_open_failure(const ExportFile& file, std::ostream& err) {
  err << "tavrolin: " << file.path() << ": "
      << std::generic_category().message(file.open_result().error) << '\n';
}

}  // namespace

MonthExports::MonthExports(const ReferencePeriod& period, SystemCalls& calls)
    : previous(period.NomFichLectPrec, calls),
      reference(period.NomFichLect, calls),
      next(period.NomFichLectSuiv, calls) {}

WalkResult walk_month(const ReferencePeriod& period, MonthExports& exports,
                      const StationTable& stations, const DaySink& sink, bool count_coverage,
                      ReadAhead read_ahead, SystemCalls& calls) {
  return walk_days(
      stations,
      {exports.previous, exports.reference, exports.next.is_open() ? &exports.next : nullptr,
       ahead(period.NomFichLect, read_ahead, calls),
       ahead(period.NomFichLectPrec, read_ahead, calls)},
      {period.AnRef, period.MoisRef}, period.NbJourLect, sink, count_coverage);
}

void tell_where_input_ran_out(const ReferencePeriod& period, const WalkResult& walk,
                              const OpenResult& next_open, std::ostream& err) {
  const std::string missing_day = date_text(walk.days_closed + 1, period.MoisRef, period.AnRef);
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

ComputedMonth computed_month(const ReferencePeriod& period, SystemCalls& calls) {
  ComputedMonth month;
  month.month = {period.AnRef, period.MoisRef};
  std::ostringstream err;
  try {
    MonthExports exports(period, calls);
    for (const ExportFile* file : {&exports.previous, &exports.reference}) {
      if (file->open_result().status == OpenStatus::Found) continue;
      tell_open_failure(*file, err);
      month.end = MonthEnd::BadExport;
      month.diagnostics = err.str();
      return month;
    }
    MonthReport report;
    report.year = period.AnRef;
    report.month = period.MoisRef;
    report.days_in_month = period.NbJourMoisPrec;
    report.stations = read_station_line(exports.previous);
    const WalkResult walk = walk_month(
        period, exports, report.stations,
        [&](std::string_view date, std::span<const DayJSet> day) {
          report.days.push_back(report_day_of(date, day));
        },
        true, ReadAhead::Never, calls);
    tell_cut_short(exports, err);
    const bool waits_for_next =
        walk.lacked_next && !exports.next.is_open() && walk.days_closed + 1 == period.NbJourLect;
    report.complete = walk.complete || waits_for_next;
    if (!report.complete) {
      report.ended_early = walk.ended_early;
      tell_where_input_ran_out(period, walk, exports.next.open_result(), err);
      err << '\n';
      month.end = MonthEnd::EndedEarly;
    }
    month.figures = month_figures(report.stations, report.days);
    month.report = std::move(report);
  } catch (const RunError& error) {
    err << error.diagnostic() << '\n';
    month.end = MonthEnd::BadExport;
    month.report.reset();
    month.figures.clear();
  }
  month.diagnostics = err.str();
  return month;
}

}  // namespace tavrolin
