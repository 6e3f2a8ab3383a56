#include "export/station_table.hpp"

#include <string>

#include "base/run_error.hpp"
#include "export/cells.hpp"
#include "export/export_file.hpp"
#include "export/last_line.hpp"

namespace tavrolin {

std::optional<StationKind> station_kind(std::string_view cell) {
  const std::string prefix = without_spaces(cell.substr(0, 3));
  for (std::size_t k = 0; k < kKindCount; ++k) {
    if (prefix == kKinds[k].text) return static_cast<StationKind>(k);
  }
  return std::nullopt;
}

StationTable discover_stations(std::string_view station_line) {
  StationTable table;
  // Every cell is examined, the identifier cell after a station included; the cells are taken
  // one by one, never stored, so a line of many cells costs no memory.
  bool identifier_due = false;
  for_each_cell(station_line, [&](std::size_t index, std::string_view cell) {
    if (identifier_due) table.TabIdStations.back() = without_spaces(cell);
    const auto kind = station_kind(cell);
    identifier_due = kind.has_value();
    if (!kind) return;
    if (table.nbstations() == kMostStations) {
      throw RunError("more than " + std::to_string(kMostStations) +
                     " stations in the station line, the most a run takes");
    }
    table.TabNomStations.emplace_back(cell);
    table.TabIdStations.emplace_back();
    table.TabNumColStations.push_back(index);
    table.kinds.push_back(*kind);
  });
  return table;
}

StationTable read_station_line(ExportFile& file) {
  StationTable table;
  try {
    table = discover_stations(file.read_line().value_or(std::string_view{}));
  } catch (RunError& error) {
    if (!error.has_location()) error.set_location(file.path(), 1);
    throw;
  }
  // Without a station the summary would be a table of dates only: an export that is empty or
  // not an export at all must not replace a good summary.
  if (table.nbstations() == 0) {
    throw RunError("not a logger export: its first line names no station", file.path(), 1);
  }
  return table;
}

void require_logger_record(std::string_view line) {
  if (!line.empty() && cell_count(line) == 1) {
    throw RunError("not a logger export: its records are not cut into cells by ';'");
  }
}

}  // namespace tavrolin
