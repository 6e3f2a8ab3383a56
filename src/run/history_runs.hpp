#pragma once

// --year and --records: the months of the folder that have exports, each computed as --month
// computes it, handed to the history, and the run's status and progress line; and the same for
// the station's averages on a month's page.

#include <string>
#include <vector>

#include "config/run_config.hpp"
#include "report/averages.hpp"
#include "report/month_report.hpp"
#include "run/options.hpp"
#include "run/run.hpp"
#include "run/store_runs.hpp"

namespace tavrolin {

// Writes the year's or the records' files in --dir over the months over by the clock; returns
// the run's status from the verdicts of the months it judges (the year's, or every month for the
// records): 1 when a month's export did not open or was bad, or the folder holds no export to
// use, else 3 when a month's records ended early or its last day lacked the next month's export,
// else 0. A month whose previous export is not there is computed without day 1's minimum
// temperature and changes no status.
int run_history(const Options& options, const RunConfig& config, const RunInputs& inputs,
                Console& console, SystemCalls& calls, ThreadBudget& budget);

// The station's own averages of the report's calendar month, for its page, by station of its
// table: the same month of each earlier year whose export is in `folder`,
// computed as --month computes it (the months on worker threads) and taken as --year takes them.
// An earlier month that cannot be computed counts for nothing, and so does every one when the
// folder cannot be listed: nothing of the month's own run is told, written or changed. Empty
// when no station has an average. With `store`, a month whose exports are unchanged is read from
// it, any other stored in it; a failure of the store is left to the month's own write to tell.
std::vector<std::vector<FigureAverage>> earlier_years_averages(
    const MonthReport& report, const std::string& folder, const RunConfig& config,
    const RunStore* store, SystemCalls& calls, ThreadBudget& budget);

}  // namespace tavrolin
