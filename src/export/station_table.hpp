#pragma once

// The stations of an export: the station line's names, identifiers, columns and kinds (what each
// kind reads is export/station_kind.hpp's).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/station_kind.hpp"

namespace tavrolin {

class ExportFile;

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

// The most stations a station line may name: a logger holds a few dozen, and a run keeps each
// station's day in memory.
inline constexpr std::size_t kMostStations = 10'000;

// Throws RunError, without a location, when the line names more than kMostStations.
StationTable discover_stations(std::string_view station_line);

// Reads line 1 of `file` (standing at its start) as the station line. Throws RunError at its
// line when it names no station ("not a logger export", as a file of another program that was
// saved under an export's name) or too many.
StationTable read_station_line(ExportFile& file);

// Throws RunError, without a location, when the record line `line` is not one that the logger
// writes: a line of text that no ';' cuts into cells, as a comma-separated file's. An empty line
// is left to the walk.
void require_logger_record(std::string_view line);

}  // namespace tavrolin
