#pragma once

// --year and --records: the months of the folder that have exports, each computed as --month
// computes it, handed to the history, and the run's status and progress line.

#include "config/run_config.hpp"
#include "run/options.hpp"
#include "run/run.hpp"

namespace tavrolin {

// Writes the year's or the records' files in --dir; returns the run's status: 1 when a month's
// export was bad or the folder holds no export to use, else 3 when a month's export ended
// early, else 0.
int run_history(const Options& options, const RunConfig& config, const RunInputs& inputs,
                Console& console, SystemCalls& calls);

}  // namespace tavrolin
