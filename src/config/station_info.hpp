#pragma once

// A station's description as the configuration file gives it, for the report's page: its name,
// where it stands and its WMO index.

#include <optional>
#include <string>

namespace tavrolin {

// What the file says about a station; each part empty or nullopt when not given.
struct StationInfo {
  std::string name;
  std::optional<double> latitude;   // degrees, north positive
  std::optional<double> longitude;  // degrees, east positive
  std::optional<double> elevation;  // metres
  std::string wmo_index;            // five digits

  bool empty() const {
    return name.empty() && !latitude && !longitude && !elevation && wmo_index.empty();
  }
};

}  // namespace tavrolin
