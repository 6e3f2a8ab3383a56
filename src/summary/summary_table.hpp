#pragma once

// The summary as a table: its six header rows from the station table, a row for each finished
// day, and the columns left out because they stayed empty all month.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/station_table.hpp"
#include "extremes/accumulators.hpp"
#include "summary/summary_writer.hpp"

namespace tavrolin {

// The summary in memory: header rows built from the station table, one stored row per finished
// day, and one emptiness flag per column.
class SummaryTable {
 public:
  // The station-name row, the dash row, three caption rows and the dash row; the day rows follow.
  static constexpr int kHeaderLines = 6;

  // Takes the table over: a station cell may be long, and the run needs no second copy.
  explicit SummaryTable(StationTable stations);

  const StationTable& stations() const { return stations_; }

  // Builds the row of a finished day from its date and its day-J set (one entry per station of
  // the table, in its order), stores it and updates the column flags.
  void add_day(std::string_view DateCour, std::span<const DayJSet> day);

  // The lines of the file without the empty columns, without line ends: station-name row, dash
  // row, three caption rows, dash row, then the stored day rows.
  std::vector<std::string> output_lines() const;
  // Writes those lines, each ended by CR LF. The station-name row goes out a name at a time: a
  // name may be megabytes long, and the row is never built whole.
  void write_to(SummaryWriter& writer) const;

 private:
  // A finished day as the walk handed it over, its cells becoming text only as the row is
  // written: its date, the values of its columns in their order, and the clock times of the timed
  // ones, their texts one after the other, the i-th ending at time_ends[i].
  struct DayRow {
    std::string DateCour;
    std::vector<double> values;
    std::string times;
    std::vector<std::uint32_t> time_ends;

    std::string_view time(std::size_t i) const;
  };
  // Where a station column's cells stand in a day's row: the index of its value, or of its time.
  struct Column {
    ColumnCaption caption;
    bool is_time = false;
    std::size_t index = 0;
  };

  // A cell as the summary shows it: six characters at least, " ---- " for the sentinel.
  std::string cell_text(const DayRow& row, std::size_t column) const;
  bool is_kept_column(std::size_t column) const { return !TabColVide_[column]; }
  using TextPiece = std::function<void(std::string_view)>;
  // Hands the text of each line to `piece`, in one piece or more, and calls `line_end` after it.
  void for_each_output_line(const TextPiece& piece, const std::function<void()>& line_end) const;
  void station_name_row(const TextPiece& piece) const;
  // A row's first cell, then the cell of each kept column that `cell` gives, each with its ";".
  std::string kept_columns_row(std::string_view first,
                               const std::function<std::string_view(std::size_t)>& cell) const;

  StationTable stations_;
  // The station columns, in the order of the stations and their quantities.
  std::vector<Column> columns_;
  std::size_t value_count_ = 0;  // the columns of values, the others being times
  std::vector<DayRow> TabLigneEnreg_;
  // One flag per station column: true while no day has held anything but the missing marker.
  std::vector<bool> TabColVide_;
};

}  // namespace tavrolin
