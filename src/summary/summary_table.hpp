#pragma once

// The summary as a table: its six header rows from the station table, a row for each finished
// day, and the columns left out because they stayed empty all month.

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
  // Emptiness update: a column whose cell holds anything but the missing marker is not empty.
  void clear_flags_of_filled_columns(std::string_view row);
  std::size_t station_column_count() const;
  bool is_kept_column(std::size_t index) const;
  using TextPiece = std::function<void(std::string_view)>;
  // Hands the text of each line to `piece`, in one piece or more, and calls `line_end` after it.
  void for_each_output_line(const TextPiece& piece, const std::function<void()>& line_end) const;
  void station_name_row(const TextPiece& piece) const;
  // The first cell and the kept station columns of a row of the table.
  std::string kept_columns_of(std::string_view row) const;

  StationTable stations_;
  std::string Ligne2_, Ligne3_, Ligne4_, LigTir_;
  std::vector<std::string> TabLigneEnreg_;
  std::vector<bool> TabColVide_;
};

}  // namespace tavrolin
