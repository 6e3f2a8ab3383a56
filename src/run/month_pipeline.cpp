/*
 * Computes one month from three exports: the previous month's, for the station line and the
 * evening before day 1, the month's own, and the next month's, for the end of the last day. A
 * MonthPipeline opens all three, opening() judges them, stations() gives the table and walk()
 * hands each day to a sink and returns a verdict. stations() must come before walk(), because it
 * sets up what walk() reads when the previous export is not open. computed_month drives these
 * steps, settles the checks, and turns a RunError or a lack of memory into a verdict with
 * diagnostics.
 */
#include "run/month_pipeline.hpp"

#include <algorithm>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/calendar.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "report/month_figures.hpp"
#include "report/month_report.hpp"
#include "report/quality.hpp"
#include "report/site_pages.hpp"

namespace tavrolin {

namespace {

// The export at `path`, opened through `calls` or taken from `shared`.
ExportFile opened(const std::string& path, SystemCalls& calls, SharedExports* shared) {
  return shared != nullptr ? shared->open(path) : ExportFile(path, calls);
}

// As many workers as pay for the export, up to `most`, those the budget has free.
ReadAheadSettings ahead(const ExportFile& file, unsigned most, ThreadBudget& budget) {
  ReadAheadSettings settings = file.read_ahead_settings(budget);
  settings.workers = std::min(settings.workers, most);
  return settings;
}

MonthVerdict not_opened(const ExportFile& file) {
  // The open result travels with the verdict so that tell_open_failure can word the system's error
  // later.
  return {MonthEnd::NotOpened, 0, file.path(), {}, file.open_result()};
}

// Compares the enumerators by their declared order, so MonthEnd must stay ordered from mildest to
// gravest. On a tie `a` is kept, which in walk() is the opening's verdict.
MonthVerdict worse(MonthVerdict a, MonthVerdict b) {
  return a.end >= b.end ? std::move(a) : std::move(b);
}

// The stations of `file`'s first line, which may be megabytes long.
StationTable station_line_of(ExportFile& file) {
  return naming_out_of_memory(file.path(), [&] { return read_station_line(file); });
}

// A month whose computation ended with `error`: left out, with the error's line.
void left_out(ComputedMonth& month, const RunError& error, std::ostream& err) {
  err << error.diagnostic() << '\n';
  // Nothing partly computed may stay beside a BadExport verdict: the days go back to 0 and report
  // and figures are emptied.
  month.verdict = {MonthEnd::BadExport, 0, error.file(), {}, {}};
  month.report.reset();
  month.figures.clear();
}

}  // namespace

MonthExports::MonthExports(const ReferencePeriod& period, SystemCalls& calls, SharedExports* shared)
    : previous(opened(period.NomFichLectPrec, calls, shared)),
      reference(opened(period.NomFichLect, calls, shared)),
      next(opened(period.NomFichLectSuiv, calls, shared)) {}

MonthPipeline::MonthPipeline(const ReferencePeriod& period, SystemCalls& calls,
                             ThreadBudget& budget, SharedExports* shared)
    : period_(period),
      calls_(calls),
      budget_(budget),
      shared_(shared),
      exports_(period, calls, shared) {}

// The order of the tests decides which export is named. With `previous_optional`, a reference
// export that did not open is named before any trouble with the previous one. A previous export
// that is absent then gives WithoutPrevious, but one that failed to open for another reason still
// gives NotOpened. The next export is not judged here, as only the walk shows whether the last day
// lacked it.
MonthVerdict MonthPipeline::opening(bool previous_optional) const {
  const OpenResult& previous = exports_.previous.open_result();
  if (previous.status != OpenStatus::Found && !previous_optional) {
    return not_opened(exports_.previous);
  }
  if (exports_.reference.open_result().status != OpenStatus::Found) {
    return not_opened(exports_.reference);
  }
  if (previous.status == OpenStatus::NotFound) {
    return {MonthEnd::WithoutPrevious, 0, exports_.previous.path(), {}, previous};
  }
  if (previous.status != OpenStatus::Found) return not_opened(exports_.previous);
  return {};
}

StationTable MonthPipeline::stations() {
  if (exports_.previous.is_open()) return station_line_of(exports_.previous);
  // Keeps the path of the export that did not open but reads from memory, so walk() still has a
  // previous export to pass on. Its presence is also what makes walk() blank day 1's minimum.
  no_previous_.emplace(exports_.previous.path(), ByteSource(std::string()));
  // A second reading of the reference export's first line: the walk reads that export from its
  // start.
  ExportFile own_line = opened(exports_.reference.path(), calls_, shared_);
  // The export is opened a second time here, which can fail even if the first opening succeeded.
  // computed_month turns the throw into a month left out.
  if (!own_line.is_open()) {
    throw RunError(std::generic_category().message(own_line.open_result().error), own_line.path());
  }
  return station_line_of(own_line);
}

MonthVerdict MonthPipeline::walk(const StationTable& stations, const DaySink& sink,
                                 const WalkAsks& asks) {
  ExportFile& previous = no_previous_ ? *no_previous_ : exports_.previous;
  // Day 1's minimum temperature starts in the previous month's evening: without that export it
  // is missing, whatever the first hours of the month gave.
  bool first_day = true;
  // The first call is taken for day 1; std::exchange clears the flag so that later days pass
  // through untouched. The day arrives as a read-only span, hence the copy. The coverage goes to 0
  // together with the value, or the report would count readings behind a minimum it does not have.
  const DaySink without_day_1_minimum = [&](std::string_view date, std::span<const DayJSet> day) {
    if (!std::exchange(first_day, false)) return sink(date, day);
    std::vector<DayJSet> blanked(day.begin(), day.end());
    for (DayJSet& station : blanked) {
      station.TempMinJ = {kSentinelValue, std::string(kSentinelTime), 0};
      station.coverage.TempMin = 0;
    }
    sink(date, blanked);
  };
  const WalkResult result = walk_days(
      stations,
      {previous, exports_.reference, exports_.next.is_open() ? &exports_.next : nullptr,
       ahead(exports_.reference, asks.most_read_ahead, budget_),
       ahead(previous, asks.most_read_ahead, budget_)},
      {period_.AnRef, period_.MoisRef}, period_.NbJourLect,
      no_previous_ ? without_day_1_minimum : sink, asks.count_coverage, asks.checks, asks.left_out);
  MonthVerdict verdict{MonthEnd::Complete, result.days_closed, {}, {}, {}};
  // Only a month read to its last day can blame the next export. When fewer days are asked for, an
  // incomplete walk is CutShort and names the export whose records ended.
  const bool whole_month = period_.NbJourLect == period_.NbJourMoisPrec;
  if (!result.complete && result.lacked_next && whole_month) {
    verdict = {MonthEnd::NextLacking, result.days_closed, exports_.next.path(), result.ended_early,
               exports_.next.open_result()};
  } else if (!result.complete) {
    verdict = {MonthEnd::CutShort, result.days_closed, result.ended_early, result.ended_early, {}};
  }
  // The openings are judged again because a walk can complete although the previous export was
  // missing, and the verdict must still say so. Both verdicts carry the days closed, whichever
  // wins, since settle_month compares them.
  MonthVerdict opened = opening(true);
  opened.days = result.days_closed;
  return worse(std::move(opened), std::move(verdict));
}

void MonthPipeline::tell_cut_short(std::ostream& err) const {
  for (const ExportFile* file : {&exports_.previous, &exports_.reference, &exports_.next}) {
    if (file->cut_short_line() == 0) continue;
    err << file->path() << ':' << file->cut_short_line()
        << ": the last line has no line end and fewer cells than the record before it: "
           "left out as a record cut short\n";
  }
}

// The reference export's own site name wins, and the previous export's is used when that is empty.
// The reference returned lives no longer than the pipeline.
const std::string& MonthPipeline::site() const {
  if (!exports_.reference.site().empty()) return exports_.reference.site();
  return no_previous_ ? no_previous_->site() : exports_.previous.site();
}

void tell_open_failure(const ReferencePeriod& period, const MonthVerdict& opening,
                       std::ostream& err) {
  // The path alone tells which export failed. For March 2024 without its previous export, the line
  // asks for February's and names the evening of 29 February.
  const bool previous = opening.file == period.NomFichLectPrec;
  const int year = previous ? period.AnPrec : period.AnRef;
  const int month = previous ? period.MoisPrec : period.MoisRef;
  err << "tavrolin: " << opening.file << ": "
      << std::generic_category().message(opening.opened.error) << ": the summary of "
      << month_text(period.AnRef, period.MoisRef) << " needs the export of "
      << month_text(year, month);
  if (previous) {
    err << " for its station line and the evening of "
        << date_text(days_in_month(year, month), month, year);
  } else {
    err << " for its own records";
  }
  // Copying is advised only for a file that is absent; for one that is there but did not open, the
  // system's message has to do.
  if (opening.opened.status == OpenStatus::NotFound) {
    err << "; copy it from the logger into " << period.BasePath;
  }
  err << '\n';
}

void tell_where_input_ran_out(const ReferencePeriod& period, const MonthVerdict& verdict,
                              std::ostream& err) {
  // The days closed count from the first, so the next one is the first incomplete day: 28 closed
  // in February 2024 names the 29th. No line end is written; the caller adds it.
  const std::string missing_day = date_text(verdict.days + 1, period.MoisRef, period.AnRef);
  if (verdict.end == MonthEnd::NextLacking && verdict.opened.status == OpenStatus::Other) {
    err << verdict.file
        << ": cannot be read: " << std::generic_category().message(verdict.opened.error) << "; day "
        << missing_day << " is not complete without it";
  } else {
    err << verdict.ran_out << ": the records end before day " << missing_day << " is complete";
  }
}

// To be called after the walk whose verdict it is given. The result is empty when no record was
// cut short and the input did not run out.
std::string walk_end_lines(const MonthPipeline& pipeline, const MonthVerdict& verdict) {
  std::ostringstream lines;
  pipeline.tell_cut_short(lines);
  if (verdict.end == MonthEnd::CutShort || verdict.end == MonthEnd::NextLacking) {
    tell_where_input_ran_out(pipeline.period(), verdict, lines);
    lines << '\n';
  }
  return lines.str();
}

// Fills in all that is known before any day is read; days, site and figures come later. The checks
// must exist before the walk, which is given a pointer to them, so the report must stay in place
// while the walk runs.
MonthReport month_report_frame(const ReferencePeriod& period, const StationTable& stations,
                               const RunConfig& config, CheckThreads check_threads,
                               ChecksRead read) {
  MonthReport month;
  month.year = period.AnRef;
  month.month = period.MoisRef;
  month.days_in_month = period.NbJourMoisPrec;
  month.stations = shown_stations(stations);
  month.station_info = config.info_of(stations);
  month.checks.emplace(stations, config.limits_of(stations), tests_needed(config.tests, read),
                       std::move(check_threads));
  month.checks->heed(config.word);
  return month;
}

std::vector<StationInfo> described_stations(const RunConfig& config) {
  std::vector<StationInfo> described;
  for (const StationSettings& station : config.stations) described.push_back(station.info);
  return described;
}

std::string site_of(const MonthPipeline& pipeline, const RunConfig& config) {
  return site_name(pipeline.site(), described_stations(config));
}

void settle_month(MonthReport& report, const ReferencePeriod& period, const MonthVerdict& walked,
                  SystemCalls& calls, ThreadBudget& budget, unsigned most_read_ahead,
                  SharedExports* shared) {
  settle_checks(report, [&](std::span<const LeftOutCell> left_out, const CheckedDaySink& take) {
    // The first pipeline's exports have already been read through, so the second walk opens its
    // own. It skips the cells in `left_out` and is given no checks, as the findings come from the
    // first walk.
    MonthPipeline again(period, calls, budget, shared);
    const StationTable stations = again.stations();
    const MonthVerdict verdict =
        again.walk(stations,
                   [&](std::string_view date, std::span<const DayJSet> day) {
                     take(report_day_of(date, day, stations.kinds));
                   },
                   {true, most_read_ahead, nullptr, left_out});
    // Both walks must end alike, or the report would mix two readings of the exports. If an export
    // grew in between and 15 days close where 14 did, the month is refused.
    if (verdict.end != walked.end || verdict.days != walked.days) {
      const OpenResult& opened = verdict.opened;
      throw RunError(opened.status == OpenStatus::Other
                         ? std::generic_category().message(opened.error)
                         : "read otherwise when walked again to leave out the readings flagged "
                           "as errors",
                     verdict.file.empty() ? period.NomFichLect : verdict.file);
    }
  });
}

ComputedMonth computed_month(const ReferencePeriod& period, const RunConfig& config,
                             const MonthThreads& threads, SystemCalls& calls, ThreadBudget& budget,
                             ChecksRead read, SharedExports* shared) {
  ComputedMonth month;
  month.month = {period.AnRef, period.MoisRef};
  std::ostringstream err;
  try {
    MonthPipeline pipeline(period, calls, budget, shared);
    month.verdict = pipeline.opening(true);
    if (month.verdict.end == MonthEnd::NotOpened) {
      tell_open_failure(period, month.verdict, err);
    }
    // Only a reference export that did not open ends the month here. When the previous one failed
    // to open, that has been told above and the month is still computed, without day 1's minimum.
    if (month.verdict.file == period.NomFichLect) {
      month.diagnostics = err.str();
      return month;
    }
    const StationTable stations = pipeline.stations();
    // The checks decide which values count for the records: an error never becomes one.
    MonthReport report = month_report_frame(
        period, stations, config, check_threads_that_pay(budget, threads.most_testers), read);
    // Replaces the opening's verdict without losing it, as walk() weighs the opening in again. The
    // checks are fed during the same pass that collects the days.
    month.verdict = pipeline.walk(stations,
                                  [&](std::string_view date, std::span<const DayJSet> day) {
                                    report.days.push_back(report_day_of(date, day, stations.kinds));
                                  },
                                  {true, threads.most_read_ahead, &*report.checks});
    err << walk_end_lines(pipeline, month.verdict);
    if (month.verdict.end == MonthEnd::CutShort || month.verdict.end == MonthEnd::NextLacking) {
      report.complete = false;
      report.ended_early = month.verdict.ran_out;
    }
    report.site = site_of(pipeline, config);
    // Must come before the figures, which would otherwise be drawn from readings the checks
    // flagged as errors.
    settle_month(report, period, month.verdict, calls, budget, threads.most_read_ahead, shared);
    month.figures = calendar_month_figures(report);
    month.report = std::move(report);
  } catch (const RunError& error) {
    // Lines already in `err`, such as a previous export that did not open, are kept, and the
    // error's line follows them.
    left_out(month, error, err);
  } catch (const std::bad_alloc&) {
    // Out of memory beside the walk, which names its own export: the month's reference export.
    left_out(month, out_of_memory(period.NomFichLect), err);
  }
  month.diagnostics = err.str();
  return month;
}

}  // namespace tavrolin
