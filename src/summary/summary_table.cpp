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

// The captions of one column in the three caption rows.
struct ColumnCaption {
  std::string_view quantity;  // Ligne2
  std::string_view extreme;   // Ligne3
  std::string_view unit;      // Ligne4
};

constexpr std::array<ColumnCaption, 11> kIssCaptions{{
    {" Temp ;", " Min  ;", "deg C.;"},
    {" Heure;", " Temp ;", "  Min ;"},
    {" Temp ;", " Max  ;", "deg C.;"},
    {" Heure;", " Temp ;", "  Max ;"},
    {" Hum  ;", " Min  ;", "  %   ;"},
    {" Heure;", " Hum  ;", " Min  ;"},
    {" Hum  ;", " Max  ;", "  %   ;"},
    {" Heure;", " Hum  ;", " Max  ;"},
    {" Raf  ;", " Max  ;", " km/h ;"},
    {" Heure;", " Raf  ;", " Max  ;"},
    {" Pluie;", " Jour ;", "  mm  ;"},
}};

constexpr std::array<ColumnCaption, 4> kBarCaptions{{
    {"BarMer;", " Min  ;", " hPa  ;"},
    {" Heure;", "BarMer;", " Min  ;"},
    {"BarMer;", " Max  ;", " hPa  ;"},
    {" Heure;", "BarMer;", " Max  ;"},
}};

std::size_t column_count(StationKind kind) {
  switch (kind) {
    case StationKind::ISS:
      return kIssCaptions.size();
    case StationKind::BAR:
      return kBarCaptions.size();
    case StationKind::AGR:
    case StationKind::INT:
      break;
  }
  return 0;
}

std::span<const ColumnCaption> captions_of(StationKind kind) {
  switch (kind) {
    case StationKind::ISS:
      return kIssCaptions;
    case StationKind::BAR:
      return kBarCaptions;
    case StationKind::AGR:
    case StationKind::INT:
      break;
  }
  return {};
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

void append_value(std::string& row, double value) {
  append_cell(row, format_value(value));
}

void append_timed(std::string& row, const TimedExtreme& extreme) {
  append_value(row, extreme.value);
  append_cell(row, extreme.time);
}

void append_iss_cells(std::string& row, const DayJSet& day) {
  append_timed(row, day.TempMinJ);
  append_timed(row, day.TempMaxJ);
  append_timed(row, day.HumMinJ);
  append_timed(row, day.HumMaxJ);
  append_timed(row, day.RafMaxJ);
  append_value(row, day.PluieJour);
}

void append_bar_cells(std::string& row, const DayJSet& day) {
  append_timed(row, day.BarSeaMinJ);
  append_timed(row, day.BarSeaMaxJ);
}

}  // namespace

SummaryTable::SummaryTable(StationTable stations) : stations_(std::move(stations)) {
  LigTir_ = "----------;";
  Ligne2_ = "   Date   ;";
  Ligne3_ = "          ;";
  Ligne4_ = "          ;";
  for (std::size_t n = 0; n < stations_.nbstations(); ++n) {
    const std::span<const ColumnCaption> captions = captions_of(stations_.kinds[n]);
    if (captions.empty()) continue;
    for (const ColumnCaption& caption : captions) {
      Ligne2_ += caption.quantity;
      Ligne3_ += caption.extreme;
      Ligne4_ += caption.unit;
      LigTir_ += kDash;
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
    switch (stations_.kinds[n]) {
      case StationKind::ISS:
        append_iss_cells(LigneEnreg, day[n]);
        break;
      case StationKind::BAR:
        append_bar_cells(LigneEnreg, day[n]);
        break;
      case StationKind::AGR:
      case StationKind::INT:
        break;
    }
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
