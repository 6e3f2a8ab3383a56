#pragma once

// One month through the pipeline, as every run of a month makes it: its three exports opened,
// the walk of its days with their checks, and the month's one verdict (history/months.hpp), with
// the stderr lines that tell it. The month run writes its files from it and takes its status
// from the verdict; --catch-up, --year, --records and the station's averages take the same.

#include <climits>
#include <iosfwd>
#include <optional>

#include "base/system_calls.hpp"
#include "base/thread_budget.hpp"
#include "config/run_config.hpp"
#include "export/export_file.hpp"
#include "export/shared_exports.hpp"
#include "export/station_table.hpp"
#include "extremes/day_walk.hpp"
#include "history/months.hpp"
#include "report/month_report.hpp"
#include "run/reference_period.hpp"

namespace tavrolin {

// The month's three exports, opened by their names in `period`: through `calls`, or from
// `shared` when the run reads them for other months too.
struct MonthExports {
  MonthExports(const ReferencePeriod& period, SystemCalls& calls, SharedExports* shared = nullptr);
  ExportFile previous;
  ExportFile reference;
  ExportFile next;
};

// How many workers may read each export ahead on other threads: each takes as many as pay for
// its size on this machine, up to this; months of the history that run side by side share the
// processors (MonthThreads).
inline constexpr unsigned kAsManyAsPay = UINT_MAX;

// What the walk of a month is given besides its days' sink.
struct WalkAsks {
  bool count_coverage = false;
  unsigned most_read_ahead = kAsManyAsPay;
  ReadingChecks* checks = nullptr;
  std::span<const LeftOutCell> left_out{};  // applied as missing
};

class MonthPipeline {
 public:
  // Opens the period's three exports (see MonthExports); their readers ahead come from
  // `budget`.
  MonthPipeline(const ReferencePeriod& period, SystemCalls& calls, ThreadBudget& budget,
                SharedExports* shared = nullptr);

  // The verdict of the opening: NotOpened naming the previous or the reference month's export,
  // the first that did not open, a missing one included (a run of the month stops there). With
  // `previous_optional`, as the history's runs compute a month, a previous export that is not
  // there gives WithoutPrevious instead, and the month is walked from its own station line.
  MonthVerdict opening(bool previous_optional) const;

  // The stations of the month: the previous export's station line, or the reference's when the
  // previous export did not open. Throws RunError when the line holds no station.
  StationTable stations();

  // Walks days 1 to NbJourLect, handing each finished day to `sink`, and judges the month from
  // how the walk and the opening went. Throws RunError when a cell does not convert.
  MonthVerdict walk(const StationTable& stations, const DaySink& sink, const WalkAsks& asks);

  // The last line of an export that was left out as a record cut short, one line each.
  void tell_cut_short(std::ostream& err) const;
  // The site the header block of the reference export names, or else the previous export's, as
  // the walk read past them; empty before the walk.
  const std::string& site() const;

  const ReferencePeriod& period() const { return period_; }

 private:
  const ReferencePeriod& period_;
  SystemCalls& calls_;
  ThreadBudget& budget_;
  SharedExports* shared_;
  MonthExports exports_;
  // Stands for a previous export that did not open: no line, so that day 1 starts without a
  // minimum temperature.
  std::optional<ExportFile> no_previous_;
};

// The line of the period's export that did not open (`opening`'s), GNU style with the system's
// message, which says what the month's summary needs it for and, when it is not there, where to
// put it.
void tell_open_failure(const ReferencePeriod& period, const MonthVerdict& opening,
                       std::ostream& err);

// The line that tells where the input ran out, without its end: when the last day of the month
// needed the next month's export and that file exists but did not open, it is the one to blame.
void tell_where_input_ran_out(const ReferencePeriod& period, const MonthVerdict& verdict,
                              std::ostream& err);

// The lines that tell how the walk of the month ended, as the history's runs tell a month: the
// records cut short left out, and where the input ran out.
std::string walk_end_lines(const MonthPipeline& pipeline, const MonthVerdict& verdict);

// The report's frame of the period's month: the month, its stations as the report shows them
// and what `config` says of them, and the checks of their readings with its limits and the tests
// of its own that a caller who reads `read` of them needs, run on `check_threads`. The walk adds
// the days.
MonthReport month_report_frame(const ReferencePeriod& period, const StationTable& stations,
                               const RunConfig& config, CheckThreads check_threads,
                               ChecksRead read = ChecksRead::Findings);

// What the configuration file says of each station it describes, in its order.
std::vector<StationInfo> described_stations(const RunConfig& config);

// The site the pages of a run are titled with: the one the walked exports name (the reference
// month's, or else the previous month's), or what `config` says of the first station it describes
// (report/site_pages.hpp).
std::string site_of(const MonthPipeline& pipeline, const RunConfig& config);

// Ends the checks of the report's month and settles its days (report/quality.hpp): when the checks
// flagged readings as errors, the month's exports are walked again with those readings left out.
// `walked` is the verdict of the month's walk. Throws RunError when the walk again ends otherwise,
// as when an export does not open again: its days would not be the same.
void settle_month(MonthReport& report, const ReferencePeriod& period, const MonthVerdict& walked,
                  SystemCalls& calls, ThreadBudget& budget, unsigned most_read_ahead = kAsManyAsPay,
                  SharedExports* shared = nullptr);

// The month as a run of it whole computes it, its days and figures, without writing any file:
// the verdict tells how it went, the diagnostics hold its lines (an export that does not open,
// ends early or is bad). A previous export that is not there leaves day 1 without its minimum
// temperature only. The month's checks and readers ahead take from `budget` at most the threads
// `threads` gives each month; its checks run the tests whose findings the caller reads (`read`).
// Its exports are read from `shared` when the run reads them for other months too.
ComputedMonth computed_month(const ReferencePeriod& period, const RunConfig& config,
                             const MonthThreads& threads, SystemCalls& calls, ThreadBudget& budget,
                             ChecksRead read, SharedExports* shared = nullptr);

}  // namespace tavrolin
