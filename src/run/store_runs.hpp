#pragma once

// The store a run keeps (--store, the configuration's `store`, TAVROLIN_STORE): the month a month
// run has written, and the record of the run, each written once the month's files are in place.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/run_config.hpp"
#include "run/options.hpp"
#include "run/run.hpp"
#include "store/store.hpp"

namespace tavrolin {

// The store of the run, its folder and what its record says of it.
struct RunStore {
  std::string url;
  std::string folder;     // where a relative SQLite path is
  std::string started;    // ISO 8601 UTC, to the nanosecond
  std::string arguments;  // the command line, the words joined by spaces
};

// The run's store, or nullopt when it keeps none.
std::optional<RunStore> run_store(const Options& options, const RunConfig& config,
                                  const RunInputs& inputs, const std::string& folder);

// "2024-03-01T08:00:00.123456789Z".
std::string iso_instant(const timespec& instant);

// The identities of the exports at `paths` that open, taken before they are read.
std::vector<ExportIdentity> identities_at(std::span<const std::string> paths, SystemCalls& calls);

// Writes `month` (its `stored_at` is set here) and the run's record ending with `status`. A
// store that holds more days of the month keeps them, told on stderr. Returns `status`, or 1
// when the store could not be opened or written, told on stderr naming it, without a password.
int keep_month(const RunStore& where, MonthToStore month, int status, Console& console);

// Writes the record of a run over many months, ending with `status`; 1 when it could not be
// written, told as keep_month tells it.
int keep_run(const RunStore& where, int status, Console& console);

// Tells a failure of the store: "tavrolin: STORE: message".
void tell_store_failure(const std::string& message, Console& console);

}  // namespace tavrolin
