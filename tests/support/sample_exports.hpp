#pragma once

// Generated exports of whole months written into a folder, for tests of whole runs. Header only:
// the test programs that use it link the sample generator, the support library does not.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "samplegen/samplegen.hpp"
#include "support/files.hpp"

namespace tavrolin::test {

// Three ISS stations, one BAR and one AGR: five stations in the station line.
inline constexpr int kSampleStations = 5;

// Quarn_<year>-<MM>.txt of the month in `folder`: ten-minute records, a few readings missing,
// up to `end_utc` when given, else the whole month.
inline void write_sample_export(const std::filesystem::path& folder, int year, int month,
                                std::optional<std::int64_t> end_utc = std::nullopt) {
  samplegen::Options options;
  options.year = year;
  options.month = month;
  options.interval_seconds = 600;
  options.stations = samplegen::station_mix(3, 1, 1);
  options.seed = 11;
  options.missing_rate = 0.01;
  options.end_utc = end_utc;
  std::ostringstream text;
  samplegen::write_export(text, options);
  const std::string name =
      "Quarn_" + std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) + ".txt";
  write_file(folder / name, text.str());
}

}  // namespace tavrolin::test
