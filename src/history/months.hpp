#pragma once

// Many months through the month's own pipeline: what one month's computation gives, and the
// running of a list of months on worker threads, their results handed on in month order.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/calendar.hpp"
#include "report/month_figures.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

// How a month's computation ended, from best to worst.
enum class MonthEnd { Complete, EndedEarly, BadExport };

// One month as a run of that month whole computes it, without writing any file.
struct ComputedMonth {
  YearMonth month;
  MonthEnd end = MonthEnd::Complete;
  std::optional<MonthReport> report;  // the days summarised; nullopt after a bad export
  std::vector<StationFigures> figures;
  std::string diagnostics;  // the lines the month's run would print on stderr, each with its LF
};

// Computes one month; called on worker threads, at most once per month.
using MonthSource = std::function<ComputedMonth(YearMonth)>;

// Receives each computed month, in the order of the list, on the caller's thread.
using MonthSink = std::function<void(ComputedMonth&)>;

// The worker threads for months, at most one per processor the process may run on.
unsigned month_workers();

// Computes every month of `months` through `source` on up to `workers` threads (on the caller's
// thread when no thread can be had, or with one worker) and hands each to `sink` in the list's
// order as soon as it and those before it are done: at most `workers` months are held at once
// beyond the one being handed on. An exception thrown by `source` or `sink` ends the run of the
// months and is thrown again here once every worker has stopped.
void compute_months(std::span<const YearMonth> months, unsigned workers, const MonthSource& source,
                    const MonthSink& sink);

}  // namespace tavrolin
