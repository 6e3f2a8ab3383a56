#pragma once

// What searching an export and reading its records after the one found shows, as lines of text:
// the yardstick by which searching and reading ahead on other threads must match reading here.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.hpp"
#include "export/byte_source.hpp"
#include "export/chunk_pipeline.hpp"
#include "export/export_file.hpp"
#include "export/record.hpp"

namespace tavrolin::test {

// The reading of a cell as text: its bits, "missing", or the error it raises.
inline std::string reading_text(const Record& record, std::size_t column) {
  try {
    const double reading = record.reading(column);
    if (std::isnan(reading)) return "missing";
    return std::to_string(std::bit_cast<std::uint64_t>(reading));
  } catch (const RunError& error) {
    return error.diagnostic();
  }
}

// Searches an export whose first line is a header for the record whose first cell is "hit" (one
// whose first cell is "bad" ends the search with an error), then reads every record after it,
// and tells what it saw: the record found or the end, the line held, each line after it with the
// readings of `columns`, an error and the line where it stood. With `cells_ahead` the workers
// read the cells of `columns` instead of testing.
inline std::vector<std::string> search_transcript(const std::string& content, std::size_t read_size,
                                                  const ReadAheadSettings& settings,
                                                  bool cells_ahead = false,
                                                  std::span<const std::size_t> columns = {}) {
  const RecordTest test = [](const Record& record) {
    if (record.cell(0) == "bad") throw RunError("bad record");
    return record.cell(0) == "hit";
  };
  ExportFile file("Quarn_2024-03.txt", ByteSource(std::string(content), read_size));
  std::vector<std::string> seen;
  try {
    file.skip_lines(1);
    if (cells_ahead) {
      file.read_ahead(columns, settings);
    } else {
      file.search_ahead([&] { return test; }, settings);
    }
    Record record;
    const bool found = file.search(record, test);
    seen.push_back((found ? "found " + std::string(record.line()) : "none") + " at " +
                   std::to_string(file.line_number()) + ", held " + std::string(file.held_line()));
    record.select_columns(columns);
    while (file.read_record(record)) {
      std::string line = std::to_string(file.line_number()) + " " + std::string(record.line());
      for (const std::size_t column : columns) line += " | " + reading_text(record, column);
      seen.push_back(line);
    }
    seen.push_back("end at " + std::to_string(file.line_number()) + ", cut short at " +
                   std::to_string(file.cut_short_line()));
  } catch (const RunError& error) {
    seen.push_back(error.diagnostic() + " at " + std::to_string(file.line_number()));
  }
  return seen;
}

}  // namespace tavrolin::test
