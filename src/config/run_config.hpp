#pragma once

// The run's configuration file (--config FILE, TOML): the limits of the quality checks and the
// tests switched off, for every station and per station by its identifier, each station's
// description for the report's page, and the operator's word on readings ([[accept]] and
// [[reject]]). Read once per run; without a file, the defaults.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/system_calls.hpp"
#include "checks/limits.hpp"
#include "checks/operator_word.hpp"
#include "config/station_info.hpp"
#include "export/station_table.hpp"

namespace tavrolin {

// A wrong key, type or value in the file, or a file that is no TOML: what() is
// "FILE:LINE:COLUMN: message". A bad command line, as the run treats it.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A station the file names: its limits (the file's common ones with its own on top) and its
// description.
struct StationSettings {
  std::string id;
  QcLimits limits;
  StationInfo info;
};

struct RunConfig {
  QcLimits limits = kDefaultLimits;  // of every station the file does not name
  QcSwitches tests;
  std::vector<StationSettings> stations;
  std::optional<std::string> store;  // `store = "URL"`: the store of a run without --store
  OperatorWord word;

  // By station of the table, matched by identifier.
  std::vector<QcLimits> limits_of(const StationTable& table) const;
  std::vector<StationInfo> info_of(const StationTable& table) const;

 private:
  const StationSettings* named(std::string_view id) const;
};

// Reads the TOML file at `path` through `calls`. Throws ConfigError for what the file says,
// RunError when it cannot be opened or read.
RunConfig read_config(const std::string& path, SystemCalls& calls);

}  // namespace tavrolin
