#pragma once

// One data record of an export as the walk reads it: views of its cells into the reader's buffer,
// cut only as far as the cells asked for, and the station readings of those cells read as numbers
// (NaN for a missing one), with the fields of its date-time cell.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/record_time.hpp"
#include "export/station_value.hpp"
#include "export/structural_scan.hpp"

namespace tavrolin {

// The readings of one line found ahead, on another thread: by slot, the reading of a selected
// cell in the list the cells were read for; a slot not read (no plain number, no such cell) holds
// Record::kNotReadAtCut and is read by the record itself when asked.
struct LineReadings {
  const double* readings = nullptr;
  const std::vector<std::int32_t>* slot_of_cell = nullptr;  // -1: not a selected cell
};

// The cells of the data record last read, as views into the reader's buffer: valid until the next
// read. Fields are taken on demand, never up front; the line is cut into cells only when a cell
// other than the first is asked for, so a record read only for its date costs no cutting.
class Record {
 public:
  // The reading of a cell left to reading(): a signalling NaN, which no reading of a cell gives
  // (a missing reading is the quiet NaN).
  static constexpr std::uint64_t kNotReadAtCut = 0x7FF4'0000'0000'0001;
  static bool read_at_cut(double reading) {
    return std::bit_cast<std::uint64_t>(reading) != kNotReadAtCut;
  }

  Record() = default;
  // Cuts with `path` instead of the processor's own, so that tests run every path there is.
  explicit Record(CutPath path) : cut_path_(path) {}

  // Throws RunError for a line of 4 GiB or more, beyond what a cell position holds. The line's
  // separators are found here.
  void assign(std::string_view line);
  // The same for a line whose separators the reader's scan of its buffer has found already.
  void assign(std::string_view line, BufferScan separators);
  // The same for a line whose plain readings were found ahead.
  void assign(std::string_view line, BufferScan separators, LineReadings ahead) {
    assign(line, separators);
    ahead_ = ahead;
  }

  // The cells past the first that the reader will ask for. Cutting then only finds where each of
  // them begins, reads it as a number there, stops at the last of them and passes over every 64
  // bytes that begin none of them: a wide record has hundreds of cells, of which a walk reads a
  // few. Other cells stay available, at the cost of a full cut.
  void select_columns(std::span<const std::size_t> columns);

  std::size_t cell_count() const {
    cut_if_needed();
    if (cut_ == Cut::Selected) cut();
    return cell_count_;
  }
  // The whole line the cells are cut from.
  std::string_view line() const { return line_; }
  // An absent cell is the empty view.
  std::string_view cell(std::size_t index) const {
    if (index == 0) return line_.substr(0, first_cell_size_);
    if (!has_cell(index)) return {};
    return selected_cut() ? selected_cell(index) : cut_cell(index);
  }
  bool has_cell(std::size_t index) const {
    cut_if_needed();
    if (selected_cut() && !is_selected(index)) cut();
    return index < cell_count_;
  }

  // The fields of cell 0, "dd/mm/yyyy hh:nn" (see base/record_time.hpp).
  // The whole date and time: inline, since the walk checks every record's.
  std::string_view DateHeure() const { return field_of(cell(0), kDateTimeField); }
  std::string_view DateLue() const;   // "dd/mm/yyyy"
  std::string_view HeureLue() const;  // "hh:nn"
  int JourLu() const;                 // the day as an integer; throws RunError
  int TimeLu() const;                 // minutes since legal midnight; throws RunError

  // The station reading in cell `column`, NaN (which no cell reads as) when missing ("----", or
  // the record has no such cell). Throws RunError `"<cleaned text>" is an invalid float`. A plain
  // double stays in a register where a std::optional in the hot loop goes through memory.
  // For each of `columns`, selected cells: its reading when it was read at the cut, a plain
  // number or the missing marker (NaN); kNotReadAtCut for any other cell, left for reading().
  void plain_readings(std::span<const std::size_t> columns, double* values) const {
    cut_if_needed();
    for (std::size_t s = 0; s < columns.size(); ++s) {
      const std::size_t column = columns[s];
      const bool plain = selected_cut() && column < cell_count_;
      values[s] = plain ? readings_[column] : std::bit_cast<double>(kNotReadAtCut);
    }
  }
  // Where reading() finds the readings read at the cut or ahead, taken once for a record so
  // that a loop over its stations keeps them in registers; valid until the next assign(). Every
  // reading of a record goes through it.
  struct FoundReadings {
    const double* by_cell = nullptr;  // the cut's, below `cells`
    std::size_t cells = 0;
    const double* by_slot = nullptr;  // read ahead, through slot_of_cell below `slotted_cells`
    const std::int32_t* slot_of_cell = nullptr;
    std::size_t slotted_cells = 0;

    // reading(column): where it was read already, at once; else read here. A number is told from
    // kNotReadAtCut and the missing marker by being no NaN, the cheapest test there is.
    double reading(const Record& record, std::size_t column) const {
      if (column < cells) {
        const double read = by_cell[column];
        if (!std::isnan(read) || read_at_cut(read)) return read;
      } else if (column < slotted_cells) {
        const std::int32_t slot = slot_of_cell[column];
        if (slot >= 0 && read_at_cut(by_slot[slot])) return by_slot[slot];
      }
      return record.reading_not_found(column);
    }
  };
  FoundReadings found_readings() const {
    if (ahead_.readings != nullptr) {
      return {nullptr, 0, ahead_.readings, ahead_.slot_of_cell->data(),
              ahead_.slot_of_cell->size()};
    }
    cut_if_needed();
    return {readings_.data(), selected_cut() ? cell_count_ : 0, nullptr, nullptr, 0};
  }

  double reading(std::size_t column) const { return found_readings().reading(*this, column); }

 private:
  // A reading that neither the cut nor the reading ahead found: the selected cells were read as
  // they were cut, and a cell that was not a plain number or the missing marker is read again
  // here, so that its error is raised only when a reading asks. Every other cell's reading holds
  // kNotReadAtCut (see select_columns).
  double reading_not_found(std::size_t column) const {
    cut_if_needed();
    if (selected_cut() && column < cell_count_ && read_at_cut(readings_[column])) {
      return readings_[column];
    }
    return other_reading(column);
  }
  void cut_if_needed() const {
    if (cut_ == Cut::Uncut) selected_.empty() ? cut() : cut_selected();
  }
  void cut() const;
  void cut_selected() const;
  double other_reading(std::size_t column) const;
  std::optional<std::string_view> passed_over_cell(std::size_t index) const;
  void finish_selected_cut(std::size_t cells_seen, bool whole_line) const;
  // A cell past the first once has_cell() said it is there.
  std::string_view cut_cell(std::size_t index) const {
    const std::size_t begin = ends_[index - 1] + std::size_t{1};
    return {line_.data() + begin, ends_[index] - begin};
  }
  // The same after a selected cut, which knows where the cell begins only.
  std::string_view selected_cell(std::size_t index) const {
    const std::size_t begin = ends_[index - 1] + std::size_t{1};
    const std::size_t end = line_.find(';', begin);
    return line_.substr(begin, end == std::string_view::npos ? end : end - begin);
  }
  bool is_selected(std::size_t index) const {
    return index > 0 && index <= next_needed_.size() && next_needed_[index - 1] == index - 1;
  }

  std::string_view line_;
  BufferScan separators_;
  LineReadings ahead_;
  std::vector<std::uint64_t> own_separators_;  // for a line given without them
  std::vector<std::uint64_t> own_line_ends_;
  CutPath cut_path_ = cut_path();
  std::size_t first_cell_size_ = 0;  // found once: every field is taken from the first cell
  // The cutting is a cache of the line, filled on first use: hence mutable. Each cell's end is
  // an offset into the line; a wide record has hundreds of cells, and four bytes a cell keep
  // cutting it cheap. Kept between lines, so warm records allocate nothing.
  mutable std::vector<std::uint32_t> ends_;
  mutable std::size_t cell_count_ = 0;  // after a selected cut: the cells seen so far
  // How far the line in hand is cut.
  enum class Cut : std::uint8_t {
    Uncut,          // nothing found yet past the first cell
    Selected,       // where the selected cells begin, up to the last of them
    SelectedWhole,  // the same, the cut having reached the line's end: the count is exact
    Full,           // every cell's end; a record never assigned is a full cut of no cell
  };
  bool selected_cut() const { return cut_ == Cut::Selected || cut_ == Cut::SelectedWhole; }
  mutable Cut cut_ = Cut::Full;
  // The readings of the selected cells, by cell index; kNotReadAtCut where the cut left the cell
  // to reading(). One array, not a flag beside each reading: a store of a flag byte may alias
  // anything, and the cut, short of registers, would load its pointers again for every cell.
  mutable std::vector<double> readings_;

  std::vector<std::size_t> selected_;
  // For each cell index before the last selected cell: the first index at or after it whose end
  // is needed, the end of the cell before a selected one being where that one begins.
  std::vector<std::size_t> next_needed_;
};

}  // namespace tavrolin
