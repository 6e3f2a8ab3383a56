#pragma once

// Many months through the month's own pipeline: what one month's computation gives, and the
// running of a list of months on worker threads, their results handed on in month order.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/calendar.hpp"
#include "checks/reading_checks.hpp"
#include "export/export_file.hpp"
#include "report/month_figures.hpp"
#include "report/month_report.hpp"
#include "report/month_verdict.hpp"

namespace tavrolin {

// One month as a run of that month whole computes it, without writing any file.
struct ComputedMonth {
  YearMonth month;
  MonthVerdict verdict;
  // The days summarised; nullopt when the reference export did not open or read.
  std::optional<MonthReport> report;
  // Over the calendar month: a day never summarised is a missing day of every figure.
  std::vector<StationFigures> figures;
  std::string diagnostics;  // the lines the month's run would print on stderr, each with its LF
};

// The month was computed with every day of its calendar month (MonthVerdict::every_day): only
// such a month sets a month's record or counts for a station's average; one that lacks days
// judges its figures on the days it has, which do not stand for the calendar month.
bool stands_for_its_calendar_month(const ComputedMonth& month);

// Computes one month; called on worker threads, at most once per month.
using MonthSource = std::function<ComputedMonth(YearMonth)>;

// Receives each computed month, in the order of the list, on the caller's thread.
using MonthSink = std::function<void(ComputedMonth&)>;

// How the months share the processors: how many are computed at once, how many threads of
// their own the checks of each may take, and how many workers may read each of its exports
// ahead. Each month takes them from the run's budget, as many of those as it has free.
struct MonthThreads {
  unsigned months_at_once = 1;
  unsigned most_testers = 0;     // none: on the walk's thread
  unsigned most_read_ahead = 0;  // each export takes as many as pay for it, up to this
};

// The room that the months computed at once, and those done and waiting to be handed on, may
// take together: what a run of many months keeps under 64 MiB with, once the program, the pages
// of the year or the records and the year's figures have theirs.
inline constexpr std::size_t kMonthsMemory = std::size_t{48} << 20;

// What a month takes while it is computed beside its report's days: its checks' batches and the
// readers' rooms of its exports, and the memory its threads' allocations keep about them (a
// twenty-station month of five-minute records of a --records run: 14 MiB on one processor, each
// further month at once 4 to 8 MiB more, the more processors its checks and readers take).
inline constexpr std::size_t kMonthWork = std::size_t{8} << 20;

// The most that `at_once` months computed at once, of `bytes_per_month` each (month_bytes), and
// those done and waiting to be handed on take together.
std::size_t months_memory(std::size_t at_once, std::size_t bytes_per_month);

// What one month's computation holds at most, estimated from the station line of its export: for
// each station, as though each were of the kind that reads the most, its report's daily values,
// its neighbours test's hourly means of hourly records, and its running state; and the station
// line held in a reader's room as it is read and in the stations' names after. Records more
// often than hourly also keep the first and last reading of each hour, which kMonthWork holds
// for a month of twenty stations.
std::size_t month_bytes(std::size_t stations, std::size_t station_line_bytes);

// For `months` months on `processors` processors: one month at a time per processor, and no more
// than fit in kMonthsMemory by months_memory (one at least); the
// months' checks on threads of their own while a processor is left beside the walks, and
// readers ahead for each month's share of those left beside the walks and the checks. When
// the walks fill the processors, a second thread for each month would only take turns with the
// other months' walks and add the hand-overs between them; with one processor spare, the
// checks' threads keep it busy, which pays more than their turns cost.
MonthThreads month_threads(unsigned processors, std::size_t months,
                           std::size_t bytes_per_month = 0);

// Computes every month of `months` through `source` on the threads of `workers`, taken in place
// of the caller's, which only hands the months on meanwhile (on the caller's thread when no
// thread can be had, or with one worker) and hands each to `sink` in the list's
// order as soon as it and those before it are done: at most twice `workers` months are held at
// once beyond the one being handed on, so that a worker goes on past a month that is slower
// than those after it. Once a month is handed on and freed, the memory freed is given back to the
// system (give_back_freed_memory), so that the next months' peak does not stand on this one's.
// An exception thrown by `source` or `sink` ends the run of the months and is thrown again here
// once every worker has stopped.
void compute_months(std::span<const YearMonth> months, ThreadShare workers,
                    const MonthSource& source, const MonthSink& sink);

}  // namespace tavrolin
