#include "summary/summary_table.hpp"

#include <array>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/run_error.hpp"
#include "export/cells.hpp"
#include "export/station_value.hpp"
#include "summary/format.hpp"

namespace tavrolin {

namespace {

// A month has at most 31 days, so more rows means the walk handed over a day twice.
constexpr std::size_t kMaxDayRows = 31;

constexpr std::string_view kMissingCell = " ---- ";
constexpr std::string_view kFirstNameCell = "          ;";
constexpr std::string_view kFiller = "      ;";
constexpr std::string_view kDash = "------;";

// The columns of a station of the kind: a value and its time for each of its quantities, a value
// alone for the rain.
std::size_t column_count(StationKind kind) {
  std::size_t count = 0;
  for (const Quantity q : quantities_of(kind)) count += quantity_description(q).timed ? 2 : 1;
  return count;
}

// Rows are cut like export lines: empty pieces kept, the text after the last ";" one more piece.
std::vector<std::string_view> cut_at_semicolons(std::string_view row) {
  std::vector<std::string_view> pieces;
  split_cells(row, pieces);
  return pieces;
}

bool is_missing_marker(std::string_view piece) {
  return without_spaces(piece) == kMissingMarker;
}

// A missing extreme shows as " ---- ". Only a whole cell is replaced: a value such as 19999.0
// merely contains the sentinel's text.
void append_cell(std::string& row, std::string_view text) {
  const std::string cell = ComplChamp(text);
  if (cell == kSentinelTime) {
    row += kMissingCell;
  } else {
    row += cell;
  }
  row += ';';
}

// The cells of a station's quantities, each value with its time.
void append_cells(std::string& row, StationKind kind, const DayJSet& day) {
  for (const Quantity q : quantities_of(kind)) {
    const DayValue value = day_value(day, q);
    append_cell(row, format_value(value.value));
    if (quantity_description(q).timed) append_cell(row, value.time);
  }
}

}  // namespace

SummaryTable::SummaryTable(StationTable stations) : stations_(std::move(stations)) {
  LigTir_ = "----------;";
  Ligne2_ = "   Date   ;";
  Ligne3_ = "          ;";
  Ligne4_ = "          ;";
  const auto add_caption = [&](const ColumnCaption& caption) {
    Ligne2_ += caption.quantity;
    Ligne3_ += caption.extreme;
    Ligne4_ += caption.unit;
    LigTir_ += kDash;
  };
  for (std::size_t n = 0; n < stations_.nbstations(); ++n) {
    for (const Quantity q : quantities_of(stations_.kinds[n])) {
      const QuantityDescription& quantity = quantity_description(q);
      add_caption(quantity.value_caption);
      if (quantity.timed) add_caption(quantity.time_caption);
    }
  }
  // One flag per piece of a row: the date column, the station columns and the empty remainder.
  TabColVide_.assign(cut_at_semicolons(LigTir_).size(), true);
}

void SummaryTable::add_day(std::string_view DateCour, std::span<const DayJSet> day) {
  if (day.size() != stations_.nbstations()) {
    throw std::invalid_argument("day-J set of " + std::to_string(day.size()) +
                                " stations for a table of " +
                                std::to_string(stations_.nbstations()));
  }
  if (TabLigneEnreg_.size() >= kMaxDayRows) {
    throw RunError("the summary already holds " + std::to_string(kMaxDayRows) + " day rows");
  }
  std::string LigneEnreg(DateCour);
  LigneEnreg += ';';
  for (std::size_t n = 0; n < stations_.nbstations(); ++n) {
    append_cells(LigneEnreg, stations_.kinds[n], day[n]);
  }
  TabLigneEnreg_.push_back(std::move(LigneEnreg));
  clear_flags_of_filled_columns(TabLigneEnreg_.back());
}

void SummaryTable::clear_flags_of_filled_columns(std::string_view row) {
  const std::vector<std::string_view> TabLigneVide = cut_at_semicolons(row);
  for (std::size_t i = 0; i < TabLigneVide.size() && i < TabColVide_.size(); ++i) {
    if (!is_missing_marker(TabLigneVide[i])) TabColVide_[i] = false;
  }
}

std::size_t SummaryTable::station_column_count() const {
  return TabColVide_.size() - 2;
}

bool SummaryTable::is_kept_column(std::size_t index) const {
  return !TabColVide_[index];
}

void SummaryTable::station_name_row(const TextPiece& piece) const {
  piece(kFirstNameCell);
  std::size_t numcol = 1;
  for (std::size_t n = 0; n < stations_.nbstations(); ++n) {
    const std::size_t nbcol = column_count(stations_.kinds[n]);
    std::size_t kept = 0;
    for (std::size_t i = numcol; i < numcol + nbcol; ++i) {
      if (!TabColVide_[i]) ++kept;
    }
    numcol += nbcol;
    if (kept == 0) continue;
    piece(stations_.TabNomStations[n]);
    piece(";");
    for (std::size_t filler = 1; filler < kept; ++filler) piece(kFiller);
  }
}

std::string SummaryTable::kept_columns_of(std::string_view row) const {
  const std::vector<std::string_view> pieces = cut_at_semicolons(row);
  std::string LigneRaccourcie(pieces[0]);
  LigneRaccourcie += ';';
  for (std::size_t i = 1; i <= station_column_count() && i < pieces.size(); ++i) {
    if (!is_kept_column(i)) continue;
    LigneRaccourcie += pieces[i];
    LigneRaccourcie += ';';
  }
  return LigneRaccourcie;
}

void SummaryTable::for_each_output_line(const TextPiece& piece,
                                        const std::function<void()>& line_end) const {
  station_name_row(piece);
  line_end();
  const std::string dashes = kept_columns_of(LigTir_);
  const auto line = [&](std::string_view text) {
    piece(text);
    line_end();
  };
  line(dashes);
  line(kept_columns_of(Ligne2_));
  line(kept_columns_of(Ligne3_));
  line(kept_columns_of(Ligne4_));
  line(dashes);
  for (const std::string& row : TabLigneEnreg_) line(kept_columns_of(row));
}

std::vector<std::string> SummaryTable::output_lines() const {
  std::vector<std::string> lines(1);
  lines.reserve(kHeaderLines + TabLigneEnreg_.size() + 1);
  for_each_output_line([&](std::string_view piece) { lines.back() += piece; },
                       [&] { lines.emplace_back(); });
  lines.pop_back();
  return lines;
}

void SummaryTable::write_to(SummaryWriter& writer) const {
  for_each_output_line([&](std::string_view piece) { writer.write_text(piece); },
                       [&] { writer.write_text("\r\n"); });
}

}  // namespace tavrolin
