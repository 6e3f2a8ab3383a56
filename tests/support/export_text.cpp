/*
 * Builds and edits export text as plain strings, and converts between legal stamps and UTC
 * instants through samplegen. The editing functions find records by the stamp that starts a line,
 * so header lines pass through untouched. utc_of parses with civil_of, while legal_stamp_of goes
 * the other way.
 */
#include "support/export_text.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace tavrolin::test {

std::string join_cells(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ';';
    line += cells[i];
  }
  return line;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string without_days(const std::string& text, int first, int last) {
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // getline leaves the CR on; dropping it here keeps the CR LF added below from doubling it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Undated lines get day 0 and are kept whatever the range.
    const bool dated = line.size() > 2 && line[2] == '/' && line[0] >= '0' && line[0] <= '9';
    const int day = dated ? std::stoi(line.substr(0, 2)) : 0;
    if (!dated || day < first || day > last) kept += line + "\r\n";
  }
  return kept;
}

std::string with_cell(std::string text, std::string_view stamp, std::size_t cell,
                      std::string_view value) {
  // The leading CR LF ties the match to a line start, so the text's first line is never matched.
  const std::size_t line = text.find("\r\n" + std::string(stamp) + ";");
  EXPECT_NE(line, std::string::npos) << stamp;
  if (line == std::string::npos) return text;
  std::size_t start = line + 2;
  for (std::size_t c = 0; c < cell; ++c) start = text.find(';', start) + 1;
  // The last cell may end at the CR instead of a semicolon.
  const std::size_t end = text.find_first_of(";\r", start);
  return text.replace(start, end - start, value);
}

samplegen::CivilTime civil_of(std::string_view legal_stamp) {
  const auto number = [&](std::size_t at, std::size_t length) {
    return std::stoi(std::string(legal_stamp.substr(at, length)));
  };
  // For "14/03/2024 06:45" this gives 2024, 3, 14, 6, 45 and zero seconds.
  return {number(6, 4), number(3, 2), number(0, 2), number(11, 2), number(14, 2), 0};
}

std::int64_t utc_of(std::string_view legal_stamp) {
  return samplegen::legal_to_utc_first(civil_of(legal_stamp));
}

std::string legal_stamp_of(std::int64_t utc) {
  return samplegen::stamp(samplegen::civil_from_seconds(samplegen::utc_to_legal(utc)));
}

}  // namespace tavrolin::test
