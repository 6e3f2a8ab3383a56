#pragma once

// The stations of an export: the station line's names, identifiers, columns and kinds, and what
// a station of each kind reads, at which offset from its column.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin {

class ExportFile;

enum class StationKind { ISS, AGR, INT, BAR };

// Offsets of a station's readings from its column index.
inline constexpr std::size_t kTemperatureOffset = 0;
inline constexpr std::size_t kHumidityOffset = 1;
inline constexpr std::size_t kGustOffset = 18;
inline constexpr std::size_t kRainOffset = 26;
inline constexpr std::size_t kPressureOffset = 0;

enum class Reading { Temperature, Humidity, Gust, Rain, Pressure };

// Calls `on_reading(reading, offset)` for each reading a station of `kind` gives, in the order a
// record's cells are read for it: of two bad cells the first one read ends the run. AGR and INT
// stations give none. The one description of the kinds: whatever reads a station's cells goes
// through it.
template <class OnReading>
constexpr void for_each_reading(StationKind kind, OnReading on_reading) {
  if (kind == StationKind::ISS) {
    on_reading(Reading::Temperature, kTemperatureOffset);
    on_reading(Reading::Humidity, kHumidityOffset);
    on_reading(Reading::Gust, kGustOffset);
    on_reading(Reading::Rain, kRainOffset);
  } else if (kind == StationKind::BAR) {
    on_reading(Reading::Pressure, kPressureOffset);
  }
}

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
