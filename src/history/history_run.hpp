#pragma once

// The runs over many months: --year writes the year table and the year's page, --records the
// station's records; each computes its months through the month's own pipeline on worker threads
// and writes nothing of any month.

#include <array>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "base/system_calls.hpp"
#include "base/thread_budget.hpp"
#include "history/months.hpp"
#include "history/year_figures.hpp"

namespace tavrolin {

// Told after each month handed on: the months done, the months in all, the month just done.
using Progress = std::function<void(std::size_t done, std::size_t total, YearMonth month)>;

// What a run over months needs.
struct HistoryInputs {
  std::string folder;             // where the files are written, ending with '/'
  std::vector<YearMonth> months;  // the months to compute, in order
  const MonthSource& source;
  unsigned workers = 1;  // months at once, taken from `budget`
  ThreadBudget& budget;
  std::ostream& err;  // each month's lines, in month order
  const Progress& progress;
  SystemCalls& calls;
  // The pages' site (report/site_pages.hpp) when no month computed names one: the
  // configuration's. A month names the site its own page is titled with, whether it is read from
  // its exports or from a store, which keeps it.
  std::string site = {};
  // Given each month as it is handed on, before the run uses it: the store keeps those walked.
  // Empty when nothing keeps them.
  MonthSink keep = {};
};

// How the run went: the worst end of its months, and the files written.
struct HistoryOutcome {
  MonthEnd worst = MonthEnd::Complete;
  std::vector<std::string> written;
};

// The year `year`, judged on January to `last_month` (12 unless the year is in progress):
// Tavrolin_<year>.year.csv and Tavrolin_<year>.html, then the folder's index of pages again. The
// months of earlier years among the inputs' months give the station's averages.
HistoryOutcome write_year(const HistoryInputs& inputs, int year, int last_month, bool in_progress);

// The station's records over every month of the inputs: Tavrolin_records.csv and
// Tavrolin_records.html, then the folder's index of pages again.
HistoryOutcome write_records(const HistoryInputs& inputs);

}  // namespace tavrolin
