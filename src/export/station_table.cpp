#include "export/station_table.hpp"

#include "base/run_error.hpp"
#include "export/export_file.hpp"
#include "export/record.hpp"

namespace tavrolin {

std::optional<StationKind> station_kind(std::string_view cell) {
  const std::string prefix = without_spaces(cell.substr(0, 3));
  if (prefix == "ISS") return StationKind::ISS;
  if (prefix == "AGR") return StationKind::AGR;
  if (prefix == "INT") return StationKind::INT;
  if (prefix == "BAR") return StationKind::BAR;
  return std::nullopt;
}

StationTable discover_stations(std::string_view station_line) {
  std::vector<std::string_view> cells;
  split_cells(station_line, cells);
  StationTable table;
  // Every cell is examined, the identifier cell after a station included.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto kind = station_kind(cells[i]);
    if (!kind) continue;
    const std::string_view identifier = i + 1 < cells.size() ? cells[i + 1] : std::string_view{};
    table.TabNomStations.emplace_back(cells[i]);
    table.TabIdStations.push_back(without_spaces(identifier));
    table.TabNumColStations.push_back(i);
    table.kinds.push_back(*kind);
  }
  return table;
}

StationTable read_station_line(ExportFile& file) {
  StationTable table = discover_stations(file.read_line().value_or(std::string_view{}));
  // Without a station the summary would be a table of dates only: an export that is empty or
  // not an export at all must not replace a good summary.
  if (table.nbstations() == 0) throw RunError("no station in the station line", file.path(), 1);
  return table;
}

}  // namespace tavrolin
