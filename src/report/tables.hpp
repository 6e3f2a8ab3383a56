#pragma once

// The report's three tables for a program, RFC 4180 (comma separated, one header line, CR LF,
// UTF-8): the tidy table of every daily value, the month table of every figure, and the qc table
// of every reading that failed a check; and the table of the checks' episodes, which the page
// and the workbook show. Each table
// is one list of columns and one walk over its rows, which the workbook's sheets read too, so
// that a column added here appears in both.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/month_figures.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

// What a column's cells hold, so that a spreadsheet can type them: a text, a "yyyy-mm-dd" date,
// a legal "hh:nn" time, a number ("-2.1", "12"), or "true"/"false". An empty cell is empty in
// every type.
enum class CellType { Text, Date, Time, Number, Boolean };

struct TableColumn {
  std::string_view name;
  CellType type;
};

// One row per day, station and quantity. A quantity that the summary leaves out (no value on any
// day) is left out here too. `qc` is the flag of the reading that set the value, `datetime` the
// instant of the extreme with its legal offset ("2024-07-14T14:05+02:00"). The value leaves out
// the readings flagged as errors and counts a rain counter's day from its increments; `logged` is
// the value as the summary shows it, only where it differs, and `left_out` the readings of its
// window left out.
inline constexpr std::array kTidyColumns = {
    TableColumn{"date", CellType::Date},       TableColumn{"station", CellType::Text},
    TableColumn{"station_id", CellType::Text}, TableColumn{"kind", CellType::Text},
    TableColumn{"quantity", CellType::Text},   TableColumn{"value", CellType::Number},
    TableColumn{"time", CellType::Time},       TableColumn{"hours_covered", CellType::Number},
    TableColumn{"qc", CellType::Text},         TableColumn{"datetime", CellType::Text},
    TableColumn{"logged", CellType::Number},   TableColumn{"left_out", CellType::Number}};

// One row per flagged reading, in file order: where it stands (its export's name, its line, its
// instant), whose it is, what it read, which test it failed against which limit, and how bad
// that is: "suspect", "error", or "accepted" when the operator accepted it. A record out of order
// is a row of quantity "time", without station or value. `episode` is the number of its episode
// in the month, from 1; `note` the operator's note of the [[accept]] or [[reject]] that settled it.
inline constexpr std::array kQcColumns = {
    TableColumn{"file", CellType::Text},       TableColumn{"line", CellType::Number},
    TableColumn{"datetime", CellType::Text},   TableColumn{"station", CellType::Text},
    TableColumn{"station_id", CellType::Text}, TableColumn{"quantity", CellType::Text},
    TableColumn{"value", CellType::Number},    TableColumn{"test", CellType::Text},
    TableColumn{"limit", CellType::Number},    TableColumn{"flag", CellType::Text},
    TableColumn{"episode", CellType::Number},  TableColumn{"note", CellType::Text}};

// One row per episode of the qc table's rows, by its number: whose readings, which test, the
// instants of its first and last reading, how many readings, the worst of them and its limit to
// the readings' decimals, and its flag (the worst, or "accepted") with the operator's note.
inline constexpr std::array kEpisodeColumns = {
    TableColumn{"episode", CellType::Number},  TableColumn{"station", CellType::Text},
    TableColumn{"station_id", CellType::Text}, TableColumn{"quantity", CellType::Text},
    TableColumn{"test", CellType::Text},       TableColumn{"from", CellType::Text},
    TableColumn{"to", CellType::Text},         TableColumn{"readings", CellType::Number},
    TableColumn{"worst", CellType::Number},    TableColumn{"limit", CellType::Number},
    TableColumn{"flag", CellType::Text},       TableColumn{"note", CellType::Text}};

// One row per station and figure. `qc` is the worst flag of the daily values the figure was set
// by or counts.
inline constexpr std::array kMonthColumns = {
    TableColumn{"station", CellType::Text},  TableColumn{"station_id", CellType::Text},
    TableColumn{"kind", CellType::Text},     TableColumn{"figure", CellType::Text},
    TableColumn{"value", CellType::Number},  TableColumn{"date", CellType::Date},
    TableColumn{"time", CellType::Time},     TableColumn{"missing_days", CellType::Number},
    TableColumn{"valid", CellType::Boolean}, TableColumn{"qc", CellType::Text}};

// One row per day and station, the day-by-day table of a monthly climatological summary: each
// daily value as the tidy table has it with its time, the day's mean (Tn + Tx) / 2 and its
// heating and cooling degree days from the base the month's figures count them from; `partial`
// names the day's values whose window was not covered enough, `flagged` those the checks
// flagged, each with its flag ("gust_max:suspect"). The quantities a station's kind does not
// give are empty.
inline constexpr std::array kDayByDayColumns = {
    TableColumn{"date", CellType::Date},
    TableColumn{"station", CellType::Text},
    TableColumn{"station_id", CellType::Text},
    TableColumn{"kind", CellType::Text},
    TableColumn{"temp_min", CellType::Number},
    TableColumn{"temp_min_time", CellType::Time},
    TableColumn{"temp_max", CellType::Number},
    TableColumn{"temp_max_time", CellType::Time},
    TableColumn{"temp_mean", CellType::Number},
    TableColumn{"heating_degree_days", CellType::Number},
    TableColumn{"cooling_degree_days", CellType::Number},
    TableColumn{"hum_min", CellType::Number},
    TableColumn{"hum_max", CellType::Number},
    TableColumn{"gust_max", CellType::Number},
    TableColumn{"gust_max_time", CellType::Time},
    TableColumn{"rain", CellType::Number},
    TableColumn{"pressure_min", CellType::Number},
    TableColumn{"pressure_min_time", CellType::Time},
    TableColumn{"pressure_max", CellType::Number},
    TableColumn{"pressure_max_time", CellType::Time},
    TableColumn{"partial", CellType::Text},
    TableColumn{"flagged", CellType::Text}};

// A row's cells, in the order of its table's columns; valid only during the call that gets them.
using TidyCells = std::array<std::string_view, kTidyColumns.size()>;
using MonthCells = std::array<std::string_view, kMonthColumns.size()>;
using QcCells = std::array<std::string_view, kQcColumns.size()>;
using EpisodeCells = std::array<std::string_view, kEpisodeColumns.size()>;
using DayByDayCells = std::array<std::string_view, kDayByDayColumns.size()>;

// Hands each row of the tidy table to `row`, in date order, then by station and quantity.
void for_each_tidy_row(const MonthReport& report, const std::function<void(const TidyCells&)>& row);

// Hands each row of the day-by-day table to `row`, in date order, then by station.
void for_each_day_by_day_row(const MonthReport& report,
                             const std::function<void(const DayByDayCells&)>& row);

// Hands each row of the month table to `row`, by station and figure.
void for_each_month_row(const MonthReport& report, const std::vector<StationFigures>& figures,
                        const std::function<void(const MonthCells&)>& row);

// Hands each row of the qc table to `row`, in file order; none without checks.
void for_each_qc_row(const MonthReport& report, const std::function<void(const QcCells&)>& row);

// Hands each episode to `row` with its cells, in the order of their numbers; none without checks.
void for_each_episode_row(const MonthReport& report,
                          const std::function<void(const QcEpisode&, const EpisodeCells&)>& row);

// The same rows of any figures of the stations of `stations`: the month table's and the year
// table's rows are made by this one walk.
void for_each_figure_row(const StationTable& stations, const std::vector<StationFigures>& figures,
                         const std::function<void(const MonthCells&)>& row);

// A cell of a column of `type` as a CSV table holds it. A text that a spreadsheet would take for
// a formula, one beginning with "=", "+", "-", "@", a tab or a CR (a station identifier
// "=HYPERLINK(...)"), comes after a "'", which keeps it text there, as OWASP advises; a cell of
// any other type is kept as it is, so that -3.5 stays a number. Then, as RFC 4180 writes it:
// in double quotes, its quotes doubled, when it holds a comma, a quote, a CR or an LF.
std::string csv_field(std::string_view text, CellType type);

namespace detail {
// csv_row below, for as many columns as fields.
std::string csv_row(std::span<const std::string_view> fields, std::span<const TableColumn> columns);
}  // namespace detail

// One line of a table of `columns` as RFC 4180 writes it, without its CR LF: each field as
// csv_field writes a cell of its column. Every CSV table but the summary is written by it.
template <std::size_t N>
std::string csv_row(const std::array<std::string_view, N>& fields,
                    const std::array<TableColumn, N>& columns) {
  return detail::csv_row(fields, columns);
}

// The header line of a table of `columns`, their names being texts.
std::string csv_header(std::span<const TableColumn> columns);

// The fields of a line of an RFC 4180 table, as the tables above write it, without its CR LF.
std::vector<std::string> csv_fields(std::string_view line);

// Hands the header and each row of the tidy table to `line`, without its CR LF, as it is made:
// the table, a row per day, station and quantity, is never held whole.
void for_each_tidy_line(const MonthReport& report,
                        const std::function<void(std::string_view)>& line);

// The header and the rows of the tidy table. Lines without their CR LF.
std::vector<std::string> tidy_table(const MonthReport& report);

// The header and the rows of the month table. Lines without their CR LF.
std::vector<std::string> month_table(const MonthReport& report,
                                     const std::vector<StationFigures>& figures);

// The header and the rows of the qc table. Lines without their CR LF.
// The lines of the qc table without their CR LF, the header first, handed to `line` as they are
// made.
void for_each_qc_line(const MonthReport& report, const std::function<void(std::string_view)>& line);
std::vector<std::string> qc_table(const MonthReport& report);

}  // namespace tavrolin
