#include "report/tables.hpp"

#include <algorithm>
#include <span>

namespace tavrolin {

namespace {

// One pass over the text: find_first_of would search the four characters for each of its bytes.
bool needs_quotes(std::string_view text) {
  return std::ranges::any_of(text,
                             [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

void append_field(std::string& row, std::string_view text) {
  if (!needs_quotes(text)) {
    row += text;
    return;
  }
  row += '"';
  for (const char c : text) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

// The station's name, identifier and kind, the first columns of both tables.
struct StationCells {
  std::string name, id;
  std::string_view kind;
};

StationCells station_cells(const StationTable& stations, std::size_t n) {
  return {as_utf8(stations.TabNomStations[n]), as_utf8(stations.TabIdStations[n]),
          kind_text(stations.kinds[n])};
}

}  // namespace

// The fields are appended to the row, its size reserved once (a quoted field may still grow it):
// a table of some thousand rows would otherwise make a string of every field and grow each row
// several times.
std::string csv_row(std::span<const std::string_view> fields) {
  std::size_t size = fields.size();
  for (const std::string_view field : fields) size += field.size();
  std::string row;
  row.reserve(size);
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) row += ',';
    append_field(row, field);
    first = false;
  }
  return row;
}

std::string csv_field(std::string_view text) {
  std::string field;
  append_field(field, text);
  return field;
}

void for_each_tidy_row(const MonthReport& report,
                       const std::function<void(const TidyCells&)>& row) {
  const std::vector<std::size_t> stations = reported_stations(report.stations);
  // The quantities each station keeps, in the order of its kind, and its cells.
  std::vector<std::vector<Quantity>> kept(stations.size());
  std::vector<StationCells> cells_of;
  for (std::size_t s = 0; s < stations.size(); ++s) {
    for (const Quantity q : quantities_of(report.stations.kinds[stations[s]])) {
      if (has_any_value(report.days, stations[s], q)) kept[s].push_back(q);
    }
    cells_of.push_back(station_cells(report.stations, stations[s]));
  }
  for (const ReportDay& day : report.days) {
    const std::string date = iso_date(day.date);
    for (std::size_t s = 0; s < stations.size(); ++s) {
      const StationCells& cells = cells_of[s];
      for (const Quantity q : kept[s]) {
        const DailyValue& v = day.value(stations[s], q);
        const std::string hours = std::to_string(v.hours_covered);
        row({date, cells.name, cells.id, cells.kind, quantity_name(q), v.text, v.time, hours});
      }
    }
  }
}

void for_each_month_row(const MonthReport& report, const std::vector<StationFigures>& figures,
                        const std::function<void(const MonthCells&)>& row) {
  for_each_figure_row(report.stations, figures, row);
}

void for_each_figure_row(const StationTable& stations, const std::vector<StationFigures>& figures,
                         const std::function<void(const MonthCells&)>& row) {
  for (const StationFigures& station : figures) {
    const StationCells cells = station_cells(stations, station.station);
    for (const Figure& f : station.figures) {
      const std::string missing = std::to_string(f.missing_days);
      row({cells.name, cells.id, cells.kind, figure_name(f.id), f.value, f.date, f.time, missing,
           f.valid ? "true" : "false"});
    }
  }
}

std::vector<std::string> tidy_table(const MonthReport& report) {
  std::vector<std::string> lines = {csv_header(kTidyColumns)};
  lines.reserve(1 + report.days.size() * report.stations.nbstations() * kQuantityCount);
  for_each_tidy_row(report, [&](const TidyCells& cells) { lines.push_back(csv_row(cells)); });
  return lines;
}

std::vector<std::string> month_table(const MonthReport& report,
                                     const std::vector<StationFigures>& figures) {
  std::vector<std::string> lines = {csv_header(kMonthColumns)};
  for_each_month_row(report, figures,
                     [&](const MonthCells& cells) { lines.push_back(csv_row(cells)); });
  return lines;
}

}  // namespace tavrolin
