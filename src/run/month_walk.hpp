#pragma once

// One month's walk as every run of a month makes it, whether it writes the month's summary or
// only hands the month's days to the history, and the stderr lines that tell how its exports
// ended.

#include <climits>
#include <initializer_list>
#include <iosfwd>

#include "base/system_calls.hpp"
#include "config/run_config.hpp"
#include "export/export_file.hpp"
#include "export/station_table.hpp"
#include "extremes/day_walk.hpp"
#include "history/months.hpp"
#include "report/month_report.hpp"
#include "run/reference_period.hpp"

namespace tavrolin {

// The month's three exports, opened by their names in `period`.
struct MonthExports {
  MonthExports(const ReferencePeriod& period, SystemCalls& calls);
  ExportFile previous;
  ExportFile reference;
  ExportFile next;
};

// How many workers may read each export ahead on other threads: each takes as many as pay for
// its size on this machine, up to this; months of the history that run side by side share the
// processors (MonthThreads).
inline constexpr unsigned kAsManyAsPay = UINT_MAX;

// Walks days 1 to NbJourLect of the period's month, handing each finished day to `sink`, and each
// record to the checks when there are any.
WalkResult walk_month(const ReferencePeriod& period, MonthExports& exports,
                      const StationTable& stations, const DaySink& sink, bool count_coverage,
                      unsigned most_read_ahead, ReadingChecks* checks);

// The report's frame of the period's month: the month, its stations as the report shows them
// and what `config` says of them, and the checks of their readings with its limits and tests,
// run on `check_threads`. The walk adds the days.
MonthReport month_report_frame(const ReferencePeriod& period, const StationTable& stations,
                               const RunConfig& config,
                               CheckThreads check_threads = check_threads_that_pay());

// The line that tells where the input ran out, without its end: when the last day of the month
// needed the next-month export and that file exists but did not open, it is the one to blame.
void tell_where_input_ran_out(const ReferencePeriod& period, const WalkResult& walk,
                              const OpenResult& next_open, std::ostream& err);

// The last line of an export that was left out as a record cut short, one line each.
void tell_cut_short(const MonthExports& exports, std::ostream& err);

// The month as a run of it whole computes it, its days and figures, without writing any file:
// an export that is not there or bad ends the month only, told in its diagnostics. A last day
// that waits for the next month's export, not there yet, is left out without a word. The month's
// checks and readers ahead take the threads `threads` gives it.
ComputedMonth computed_month(const ReferencePeriod& period, const RunConfig& config,
                             const MonthThreads& threads, SystemCalls& calls);

}  // namespace tavrolin
