/*
 * Turns a month's report into rows of text cells and writes such rows as CSV lines. A table's walk
 * reads the report, makes the cells of one row at a time and hands them to a callback; where the
 * table is written as CSV, the callback joins them with csv_row and passes the line on or collects
 * it. Every field on that way, header names included, goes through append_field, which alone
 * decides on guarding and quoting. The cells are views, many of them into strings local to the
 * walk, so a callback that keeps a cell has to copy it. The walks share no state: each works from
 * the const report and its own locals.
 */
#include "report/tables.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "base/path.hpp"
#include "report/quality.hpp"
#include "report/utf8.hpp"

namespace tavrolin {

namespace {

// One pass over the text: find_first_of would search the four characters for each of its bytes.
bool needs_quotes(std::string_view text) {
  return std::ranges::any_of(text,
                             [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

// The characters with which a spreadsheet begins a formula, or which it passes over before one.
bool reads_as_formula(std::string_view text) {
  // The test for empty comes first, as front() of an empty view is undefined; an empty cell is
  // thus never guarded.
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// Guarding and quoting are decided apart and can both apply. The text -5, "x" begins with a minus
// and holds a comma and quotes, so it is written as "'-5, ""x""": the apostrophe goes inside the
// opening quote, where a CSV reader takes it as part of the field, and each inner quote is
// doubled. As a Number the same text would get the quotes but no apostrophe.
void append_field(std::string& row, std::string_view text, CellType type) {
  const bool guarded = type == CellType::Text && reads_as_formula(text);
  const bool quoted = needs_quotes(text);
  if (quoted) row += '"';
  if (guarded) row += '\'';
  if (!quoted) {
    row += text;
    return;
  }
  for (const char c : text) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

// The station's name, identifier and kind, the first columns of both tables.
struct StationCells {
  // Owned strings, so that cells pointing into them hold for as long as the StationCells does. The
  // kind is only a view, so what kind_text returns must outlive it.
  std::string name, id;
  std::string_view kind;
};

// The names are shown as the run made them for the report (see shown_stations).
StationCells station_cells(const StationTable& stations, std::size_t n) {
  return {stations.TabNomStations[n], stations.TabIdStations[n], kind_text(stations.kinds[n])};
}

}  // namespace

// The fields are appended to the row, its size reserved once (a quoted field may still grow it):
// a table of some thousand rows would otherwise make a string of every field and grow each row
// several times.
std::string detail::csv_row(std::span<const std::string_view> fields,
                            std::span<const TableColumn> columns) {
  // Starts at the number of fields to make room for the commas, one more than needed: "ab", "c"
  // and an empty field reserve 3 + 3 = 6 for the five characters of "ab,c,".
  std::size_t size = fields.size();
  for (const std::string_view field : fields) size += field.size();
  std::string row;
  row.reserve(size);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    // columns[i] is read unchecked, so there must be at least as many columns as fields; the
    // csv_row template ensures it by giving both arrays the same size.
    append_field(row, fields[i], columns[i].type);
  }
  return row;
}

std::string csv_header(std::span<const TableColumn> columns) {
  std::string row;
  for (const TableColumn& column : columns) {
    // An empty row stands for "no column yet", which holds because the first column's name is not
    // empty.
    if (!row.empty()) row += ',';
    append_field(row, column.name, CellType::Text);
  }
  return row;
}

// Walks the line once, with `quoted` telling whether a comma separates or belongs to the field.
// The line a,"b,""c""" gives two fields, a and b,"c". Starting with one empty field makes an empty
// line one empty field, and a comma at the end leaves an empty last one. The apostrophe that
// append_field puts before a formula is not taken off again.
std::vector<std::string> csv_fields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // A doubled quote counts as one character only inside quotes, and must be tested before the
    // single quote, which would close the field. The second quote is skipped so that it is not
    // read again. In an empty quoted field the first quote opens and the second closes.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

namespace {

// A reading in the shortest text that reads back as the same number: 1e+25, 0.05, 1488.
std::string number_text(double value) {
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room
  // here. It writes no terminating zero, hence the string made from both ends.
  char text[32];
  char* const end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// A limit, worked out over a gap (3.4915...), to thousandths.
std::string limit_text(double limit) {
  // 3.49154 becomes 3491.54, rounds to 3492 and is written 3.492. From 1e12 on the limit is
  // written unrounded; below it the product stays under 1e15, where a double still holds whole
  // numbers exactly.
  return number_text(std::abs(limit) < 1e12 ? std::round(limit * 1000) / 1000 : limit);
}

// A finding's quantity: its reading's, "time" for a record out of order.
std::string_view quantity_cell(const QcFinding& f) {
  return f.about_record() ? "time" : reading_name(f.reading);
}

// A finding's flag, "accepted" once the operator accepted it.
std::string_view flag_cell(const QcFinding& f) {
  return f.accepted() ? "accepted" : flag_name(f.flag);
}

}  // namespace

std::string csv_field(std::string_view text, CellType type) {
  std::string field;
  append_field(field, text, type);
  return field;
}

void for_each_tidy_row(const MonthReport& report,
                       const std::function<void(const TidyCells&)>& row) {
  // The first loop settles what each station keeps over the whole month, the second walks the
  // days. A quantity with a value on a single day therefore has a row on every day of the report,
  // so two kept quantities over 30 days make 60 rows.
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
        const std::string left_out = std::to_string(v.left_out);
        // The order is that of kTidyColumns. Too few cells here would still compile and leave the
        // last ones empty, so a new column needs its cell added by hand.
        row({date, cells.name, cells.id, cells.kind, quantity_name(q), v.text, v.time, hours,
             flag_name(v.qc), v.datetime, v.logged, left_out});
      }
    }
  }
}

namespace {

// A station's day by day: the place of each quantity's value and time among the columns.
struct DayByDayPlace {
  // The places are indexes into kDayByDayColumns. Zero can mean "no time" because column 0 is the
  // date.
  Quantity quantity;
  std::size_t value;
  std::size_t time;  // 0: none
};
// TempMin's 4 and 5 are temp_min and temp_min_time. A column inserted among these moves all the
// later places, which then have to be renumbered here.
constexpr std::array kDayByDayPlaces = {
    DayByDayPlace{Quantity::TempMin, 4, 5},       DayByDayPlace{Quantity::TempMax, 6, 7},
    DayByDayPlace{Quantity::HumMin, 11, 0},       DayByDayPlace{Quantity::HumMax, 12, 0},
    DayByDayPlace{Quantity::GustMax, 13, 14},     DayByDayPlace{Quantity::Rain, 15, 0},
    DayByDayPlace{Quantity::PressureMin, 16, 17}, DayByDayPlace{Quantity::PressureMax, 18, 19}};
constexpr std::size_t kDayMeanColumn = 8;  // then the heating and cooling degree days
constexpr std::size_t kPartialColumn = 20;
constexpr std::size_t kFlaggedColumn = 21;

// "temp_max gust_max": the marks `marked` gives the day's values of a station, in its kind's
// order, those it gives.
template <typename Marked>
std::string marks_of(const ReportDay& day, std::size_t station, StationKind kind,
                     const Marked& marked) {
  std::string marks;
  for (const Quantity q : quantities_of(kind)) {
    const std::string mark = marked(day.value(station, q), q);
    if (mark.empty()) continue;
    if (!marks.empty()) marks += ' ';
    marks += mark;
  }
  return marks;
}

// The texts a day-by-day row makes of its own, which its cells point into.
struct DayByDayTexts {
  // The caller keeps this object alive until the row has been handed over, and no text in it may
  // change once a cell points to it.
  DayTemperatures temperatures;
  std::string partial, flagged;
};

// The row of station `n` of `kind` on `day`.
DayByDayCells day_by_day_cells(const ReportDay& day, std::string_view date, std::size_t n,
                               StationKind kind, const StationCells& station,
                               DayByDayTexts& texts) {
  // All cells start as empty views, so the columns of quantities that the kind does not give stay
  // empty without further work.
  DayByDayCells cells{};
  cells[0] = date;
  cells[1] = station.name;
  cells[2] = station.id;
  cells[3] = station.kind;
  for (const DayByDayPlace& place : kDayByDayPlaces) {
    if (!gives(kind, place.quantity)) continue;
    const DailyValue& v = day.value(n, place.quantity);
    cells[place.value] = v.text;
    if (place.time != 0) cells[place.time] = v.time;
  }
  // Only TempMin is asked for, so a kind that gives it is taken to give TempMax as well.
  if (gives(kind, Quantity::TempMin)) {
    texts.temperatures =
        day_temperatures(day.value(n, Quantity::TempMin), day.value(n, Quantity::TempMax));
  }
  cells[kDayMeanColumn] = texts.temperatures.mean;
  cells[kDayMeanColumn + 1] = texts.temperatures.heating;
  cells[kDayMeanColumn + 2] = texts.temperatures.cooling;
  texts.partial = marks_of(day, n, kind, [](const DailyValue& v, Quantity q) {
    return v.partial() ? std::string(quantity_name(q)) : std::string();
  });
  texts.flagged = marks_of(day, n, kind, [](const DailyValue& v, Quantity q) {
    if (v.qc == Flag::None) return std::string();
    return std::string(quantity_name(q)) + ':' + std::string(flag_name(v.qc));
  });
  // Set only now that both texts are complete: appending to a string can move its characters and
  // leave a view dangling.
  cells[kPartialColumn] = texts.partial;
  cells[kFlaggedColumn] = texts.flagged;
  return cells;
}

}  // namespace

void for_each_day_by_day_row(const MonthReport& report,
                             const std::function<void(const DayByDayCells&)>& row) {
  // These tie the column numbers to the names, so that a column inserted before one of them stops
  // the build instead of shifting cells. The places in kDayByDayPlaces are not checked here.
  static_assert(kDayByDayColumns[kDayMeanColumn].name == "temp_mean");
  static_assert(kDayByDayColumns[kPartialColumn].name == "partial");
  static_assert(kDayByDayColumns[kFlaggedColumn].name == "flagged");
  const std::vector<std::size_t> stations = reported_stations(report.stations);
  std::vector<StationCells> cells_of;
  cells_of.reserve(stations.size());
  for (const std::size_t n : stations) cells_of.push_back(station_cells(report.stations, n));
  for (const ReportDay& day : report.days) {
    const std::string date = iso_date(day.date);
    for (std::size_t s = 0; s < stations.size(); ++s) {
      // New for each row: day_by_day_cells sets the temperatures only for kinds that give them, so
      // a shared object would carry one station's mean and degree days into the next station's
      // row.
      DayByDayTexts texts;
      const StationKind kind = report.stations.kinds[stations[s]];
      row(day_by_day_cells(day, date, stations[s], kind, cells_of[s], texts));
    }
  }
}

void for_each_month_row(const MonthReport& report, const std::vector<StationFigures>& figures,
                        const std::function<void(const MonthCells&)>& row) {
  for_each_figure_row(report.stations, figures, row);
}

// Rows come in the order of `figures`, and a station with no figures gets none. Each entry's
// station number is an index into `stations`, so the two must belong together.
void for_each_figure_row(const StationTable& stations, const std::vector<StationFigures>& figures,
                         const std::function<void(const MonthCells&)>& row) {
  for (const StationFigures& station : figures) {
    const StationCells cells = station_cells(stations, station.station);
    for (const Figure& f : station.figures) {
      const std::string missing = std::to_string(f.missing_days);
      row({cells.name, cells.id, cells.kind, figure_name(f.id), f.value, f.date, f.time, missing,
           f.valid ? "true" : "false", flag_name(f.qc())});
    }
  }
}

void for_each_tidy_line(const MonthReport& report,
                        const std::function<void(std::string_view)>& line) {
  // The header goes out before the walk, so a report without rows still gives a table of one line.
  line(csv_header(kTidyColumns));
  for_each_tidy_row(report, [&](const TidyCells& cells) { line(csv_row(cells, kTidyColumns)); });
}

void for_each_qc_row(const MonthReport& report, const std::function<void(const QcCells&)>& row) {
  if (!report.checks) return;
  const ReadingChecks& checks = *report.checks;
  std::vector<std::string> files;
  for (const std::string& path : checks.files()) files.push_back(as_utf8(base_name_of(path)));
  std::vector<StationCells> cells_of;
  // Cells are made for all stations, not just the reported ones, because a finding's station is an
  // index into the whole station table.
  for (std::size_t n = 0; n < report.stations.nbstations(); ++n) {
    cells_of.push_back(station_cells(report.stations, n));
  }
  const std::span<const QcFinding> findings = checks.findings();
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const QcFinding& f = findings[i];
    const RecordPlace& place = checks.place(f.record);
    const std::string line = std::to_string(checks.line_of(f.record));
    const std::string datetime = iso_date_time(place);
    const bool whole_record = f.about_record();
    // A record out of order belongs to no station: its cells come from this empty one, and
    // f.station is not used as an index.
    const StationCells none;
    const StationCells& station = whole_record ? none : cells_of[f.station];
    const std::string value = whole_record ? std::string() : number_text(f.value);
    // A limit that is not a number means there is none to show, and gives an empty cell rather
    // than "nan".
    const std::string limit =
        whole_record || std::isnan(f.limit) ? std::string() : limit_text(f.limit);
    // of_finding runs parallel to the findings, which is why the loop counts by index. Its numbers
    // start at 0: episode 2 there is shown as 3, the number for_each_episode_row gives the same
    // episode.
    const std::string episode = std::to_string(report.checks->episodes().of_finding[i] + 1);
    row({files[place.file], line, datetime, station.name, station.id, quantity_cell(f), value,
         test_name(f.test), limit, flag_cell(f), episode, operator_note(checks, f)});
  }
}

void for_each_episode_row(const MonthReport& report,
                          const std::function<void(const QcEpisode&, const EpisodeCells&)>& row) {
  if (!report.checks) return;
  const ReadingChecks& checks = *report.checks;
  const std::span<const QcFinding> findings = checks.findings();
  for (std::size_t e = 0; e < report.checks->episodes().list.size(); ++e) {
    const QcEpisode& episode = report.checks->episodes().list[e];
    // The episode's worst, first and last are indexes into the findings. Station, quantity, test,
    // value, limit, flag and note all come from the worst one; the first and last give only the
    // instants.
    const QcFinding& worst = findings[episode.worst];
    const bool whole_record = worst.about_record();
    const StationCells cells =
        whole_record ? StationCells{} : station_cells(report.stations, worst.station);
    const std::string number = std::to_string(e + 1);
    const std::string from = iso_date_time(checks.place(findings[episode.first].record));
    const std::string to = iso_date_time(checks.place(findings[episode.last].record));
    const std::string readings = std::to_string(episode.readings);
    const std::string value =
        whole_record ? std::string() : reading_text(worst.value, worst.reading);
    const std::string limit =
        whole_record ? std::string() : reading_text(worst.limit, worst.reading);
    row(episode, {number, cells.name, cells.id, quantity_cell(worst), test_name(worst.test), from,
                  to, readings, value, limit, flag_cell(worst), operator_note(checks, worst)});
  }
}

std::vector<std::string> tidy_table(const MonthReport& report) {
  std::vector<std::string> lines;
  // The view handed over is good only during the call, so emplace_back makes a string of its own
  // from it.
  for_each_tidy_line(report, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::vector<std::string> month_table(const MonthReport& report,
                                     const std::vector<StationFigures>& figures) {
  std::vector<std::string> lines = {csv_header(kMonthColumns)};
  for_each_month_row(report, figures, [&](const MonthCells& cells) {
    lines.push_back(csv_row(cells, kMonthColumns));
  });
  return lines;
}

void for_each_qc_line(const MonthReport& report,
                      const std::function<void(std::string_view)>& line) {
  // Without checks for_each_qc_row gives no rows, and the table is this header alone.
  line(csv_header(kQcColumns));
  for_each_qc_row(report, [&](const QcCells& cells) { line(csv_row(cells, kQcColumns)); });
}

std::vector<std::string> qc_table(const MonthReport& report) {
  std::vector<std::string> lines;
  for_each_qc_line(report, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace tavrolin
