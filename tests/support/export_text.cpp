#include "support/export_text.hpp"

#include <gtest/gtest.h>

#include <fstream>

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

samplegen::CivilTime civil_of(std::string_view legal_stamp) {
  const auto number = [&](std::size_t at, std::size_t length) {
    return std::stoi(std::string(legal_stamp.substr(at, length)));
  };
  return {number(6, 4), number(3, 2), number(0, 2), number(11, 2), number(14, 2), 0};
}

std::int64_t utc_of(std::string_view legal_stamp) {
  return samplegen::legal_to_utc_first(civil_of(legal_stamp));
}

std::string legal_stamp_of(std::int64_t utc) {
  return samplegen::stamp(samplegen::civil_from_seconds(samplegen::utc_to_legal(utc)));
}

void write_sample_export(const std::filesystem::path& folder, const std::string& name, int year,
                         int month, std::optional<std::int64_t> end_utc) {
  samplegen::Options options;
  options.year = year;
  options.month = month;
  options.interval_seconds = 3600;
  options.stations = samplegen::station_mix(1, 1, 0);
  options.end_utc = end_utc;
  std::ofstream out(folder / name, std::ios::binary);
  samplegen::write_export(out, options);
  out.flush();
  if (!out) ADD_FAILURE() << "cannot write " << (folder / name).string();
}

}  // namespace tavrolin::test
