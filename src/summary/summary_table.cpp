#include "summary/summary_table.hpp"

#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "export/cells.hpp"
#include "export/station_value.hpp"
#include "summary/format.hpp"

namespace tavrolin {

namespace {

// A month has at most 31 days, so more rows means the walk handed over a day twice.
constexpr std::size_t kMaxDayRows = 31;

constexpr std::string_view kMissingCell = " ---- ";
// The most bytes a day's times take, end to end: where the ends are counted in 32 bits. A time is
// its record's cell, which the line limit bounds; only thousands of stations taking their
// extremes from records of megabyte-long times reach it.
constexpr std::size_t kMostTimeBytes = std::numeric_limits<std::uint32_t>::max();
constexpr std::string_view kFirstNameCell = "          ;";
constexpr std::string_view kFiller = "      ;";
// The first cells of the dash and caption rows, without their ";", and a column's dashes.
constexpr std::string_view kFirstDashes = "----------";
constexpr std::string_view kDateCaption = "   Date   ";
constexpr std::string_view kNoCaption = "          ";
constexpr std::string_view kDashes = "------";

// The columns of a station of the kind: a value and its time for each of its quantities, a value
// alone for the rain.
std::size_t column_count(StationKind kind) {
  std::size_t count = 0;
  for (const Quantity q : quantities_of(kind)) count += quantity_description(q).timed ? 2 : 1;
  return count;
}

bool is_missing_marker(std::string_view cell) {
  return without_spaces(cell) == kMissingMarker;
}

}  // namespace

SummaryTable::SummaryTable(StationTable stations) : stations_(std::move(stations)) {
  std::size_t values = 0;
  std::size_t times = 0;
  for (std::size_t n = 0; n < stations_.nbstations(); ++n) {
    for (const Quantity q : quantities_of(stations_.kinds[n])) {
      const QuantityDescription& quantity = quantity_description(q);
      columns_.push_back({quantity.value_caption, false, values++});
      if (quantity.timed) columns_.push_back({quantity.time_caption, true, times++});
    }
  }
  value_count_ = values;
  TabColVide_.assign(columns_.size(), true);
}

std::string_view SummaryTable::DayRow::time(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : time_ends[i - 1];
  return std::string_view(times).substr(begin, time_ends[i] - begin);
}

std::string SummaryTable::cell_text(const DayRow& row, std::size_t column) const {
  const Column& place = columns_[column];
  // Only a whole cell is replaced: a value such as 19999.0 merely contains the sentinel's text.
  std::string text = ComplChamp(place.is_time ? std::string(row.time(place.index))
                                              : format_value(row.values[place.index]));
  if (text == kSentinelTime) return std::string(kMissingCell);
  return text;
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
  DayRow row{std::string(DateCour), {}, {}, {}};
  // Each row as large as its cells: a month of thousands of stations holds 31 of them.
  row.values.reserve(value_count_);
  row.time_ends.reserve(columns_.size() - value_count_);
  row.times.reserve(kTimeField.length * row.time_ends.capacity());
  for (std::size_t n = 0; n < stations_.nbstations(); ++n) {
    for (const Quantity q : quantities_of(stations_.kinds[n])) {
      const DayValue value = day_value(day[n], q);
      row.values.push_back(value.value);
      if (!quantity_description(q).timed) continue;
      row.times += value.time;
      if (row.times.size() > kMostTimeBytes) {
        throw RunError("the times of day " + std::string(DateCour) + " exceed " +
                       std::to_string(kMostTimeBytes) + " bytes");
      }
      row.time_ends.push_back(static_cast<std::uint32_t>(row.times.size()));
    }
  }
  // A column whose cell holds anything but the missing marker is not empty.
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (!is_missing_marker(cell_text(row, c))) TabColVide_[c] = false;
  }
  TabLigneEnreg_.push_back(std::move(row));
}

void SummaryTable::station_name_row(const TextPiece& piece) const {
  piece(kFirstNameCell);
  std::size_t column = 0;
  for (std::size_t n = 0; n < stations_.nbstations(); ++n) {
    const std::size_t nbcol = column_count(stations_.kinds[n]);
    std::size_t kept = 0;
    for (std::size_t c = column; c < column + nbcol; ++c) {
      if (is_kept_column(c)) ++kept;
    }
    column += nbcol;
    if (kept == 0) continue;
    piece(stations_.TabNomStations[n]);
    piece(";");
    for (std::size_t filler = 1; filler < kept; ++filler) piece(kFiller);
  }
}

std::string SummaryTable::kept_columns_row(
    std::string_view first, const std::function<std::string_view(std::size_t)>& cell) const {
  std::string LigneRaccourcie(first);
  LigneRaccourcie += ';';
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (!is_kept_column(c)) continue;
    LigneRaccourcie += cell(c);
    LigneRaccourcie += ';';
  }
  return LigneRaccourcie;
}

void SummaryTable::for_each_output_line(const TextPiece& piece,
                                        const std::function<void()>& line_end) const {
  station_name_row(piece);
  line_end();
  const auto line = [&](std::string_view text) {
    piece(text);
    line_end();
  };
  // The caption rows, Ligne2 to Ligne4, between the dashes of LigTir.
  const std::string LigTir = kept_columns_row(kFirstDashes, [](std::size_t) { return kDashes; });
  line(LigTir);
  line(kept_columns_row(kDateCaption, [&](std::size_t c) { return columns_[c].caption.quantity; }));
  line(kept_columns_row(kNoCaption, [&](std::size_t c) { return columns_[c].caption.extreme; }));
  line(kept_columns_row(kNoCaption, [&](std::size_t c) { return columns_[c].caption.unit; }));
  line(LigTir);
  for (const DayRow& row : TabLigneEnreg_) {
    std::string text;
    line(kept_columns_row(row.DateCour, [&](std::size_t c) -> std::string_view {
      text = cell_text(row, c);
      return text;
    }));
  }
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
