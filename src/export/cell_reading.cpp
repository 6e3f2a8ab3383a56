/*
 * Reads the selected cells of each line into the chunk, one run of slots per line, with the map
 * from cell to slot built once by the constructor.
 */
#include "export/cell_reading.hpp"

#include <algorithm>
#include <string_view>

namespace tavrolin {

CellReading::CellReading(std::span<const std::size_t> columns, unsigned readers)
    : columns_(columns.begin(), columns.end()), records_(readers) {
  const std::size_t cells =
      columns_.empty() ? 0 : *std::max_element(columns_.begin(), columns_.end()) + 1;
  // Cells not selected hold -1: columns 4 and 2 give -1, -1, 1, -1, 0.
  slot_of_cell_.assign(cells, -1);
  for (std::size_t s = 0; s < columns_.size(); ++s) {
    slot_of_cell_[columns_[s]] = static_cast<std::int32_t>(s);
  }
  for (Record& record : records_) record.select_columns(columns_);
}

void CellReading::use_lines(Chunk& chunk, unsigned reader) {
  // Each reader works in its own Record, so concurrent readers need different numbers below
  // `readers`.
  Record& record = records_[reader];
  const std::size_t lines = chunk.lines();
  const std::size_t slots = columns_.size();
  chunk.readings_at.resize(lines);
  std::size_t used = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string_view line = chunk.line(i);
    if (line.size() < slots) {
      chunk.readings_at[i] = kNoReadings;
      continue;
    }
    // An offset, not a pointer, since the resize below may move the readings.
    chunk.readings_at[i] = static_cast<std::uint32_t>(used);
    used += slots;
    if (chunk.readings.size() < used) chunk.readings.resize(used);
    record.assign(line, chunk.scan(i));
    record.plain_readings(columns_, chunk.readings.data() + chunk.readings_at[i]);
  }
}

}  // namespace tavrolin
