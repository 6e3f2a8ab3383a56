#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrolin {

// Offsets of a station's readings from its column index.
inline constexpr std::size_t kTemperatureOffset = 0;
inline constexpr std::size_t kHumidityOffset = 1;
inline constexpr std::size_t kGustOffset = 18;
inline constexpr std::size_t kRainOffset = 26;
inline constexpr std::size_t kPressureOffset = 0;

// Cuts `line` at every ';' into `cells` (cleared first; its capacity is reused). Empty cells are
// kept, the text after the last ';' is one more cell, an empty line gives one empty cell.
void split_cells(std::string_view line, std::vector<std::string_view>& cells);

// The cells of the data record last read, as views into the reader's buffer: valid until the next
// read. Fields are taken on demand, never up front.
class Record {
 public:
  void assign(std::string_view line);

  std::size_t cell_count() const { return cells_.size(); }
  // The whole line the cells were cut from.
  std::string_view line() const {
    if (cells_.empty()) return {};
    const char* first = cells_.front().data();
    return {first, static_cast<std::size_t>(cells_.back().data() + cells_.back().size() - first)};
  }
  // An absent cell is the empty view.
  std::string_view cell(std::size_t index) const {
    return index < cells_.size() ? cells_[index] : std::string_view{};
  }

  std::string_view DateHeure() const;  // characters 1-16 of cell 0
  std::string_view DateLue() const;    // characters 1-10
  std::string_view HeureLue() const;   // characters 12-16, "hh:nn"
  int JourLu() const;                  // characters 1-2 as an integer; throws RunError
  int TimeLu() const;                  // minutes since legal midnight; throws RunError

  // The station reading in cell `column`: nullopt when missing ("----", or the record has no such
  // cell). Throws RunError `"<cleaned text>" is an invalid float`.
  std::optional<double> value(std::size_t column) const;

 private:
  std::vector<std::string_view> cells_;
};

}  // namespace tavrolin
