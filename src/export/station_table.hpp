#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin {

class ExportFile;

enum class StationKind { ISS, AGR, INT, BAR };

// The first three characters of a cell with every space removed, when they name a kind.
std::optional<StationKind> station_kind(std::string_view cell);

// The stations of the export, in the order of their cells in the station line.
struct StationTable {
  std::vector<std::string> TabNomStations;     // the whole station cell, spaces and all
  std::vector<std::string> TabIdStations;      // the next cell, every space removed
  std::vector<std::size_t> TabNumColStations;  // index of the station cell
  std::vector<StationKind> kinds;

  std::size_t nbstations() const { return TabNomStations.size(); }
};

StationTable discover_stations(std::string_view station_line);

// Reads line 1 of `file` (standing at its start) as the station line. Throws RunError when it
// names no station.
StationTable read_station_line(ExportFile& file);

}  // namespace tavrolin
