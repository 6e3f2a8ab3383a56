#pragma once

// The whole run in process, in a temporary folder that stands for the executable's, with the
// console captured and the clock given.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "samplegen/samplegen.hpp"
#include "support/captured_console.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin::test {

struct InProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

// The run's folder, with exports written by the sample generator.
class RunFolder {
 public:
  std::string folder() const { return folder_.path().string(); }
  std::filesystem::path path_of(const std::string& name) const { return folder_ / name; }
  std::vector<std::string> entries() const { return list_folder(folder_.path()); }

  // The export of `month`: `interval_seconds` apart for two ISS, a BAR and an AGR station, up to
  // before `end_utc` when given.
  void write_export(int year, int month, int interval_seconds = 600,
                    std::optional<std::int64_t> end_utc = std::nullopt) const {
    write_file(path_of(export_name(year, month)),
               export_text(year, month, interval_seconds, end_utc));
  }

  // The text of that export.
  static std::string export_text(int year, int month, int interval_seconds = 600,
                                 std::optional<std::int64_t> end_utc = std::nullopt) {
    samplegen::Options options;
    options.end_utc = end_utc;
    options.year = year;
    options.month = month;
    options.interval_seconds = interval_seconds;
    options.stations = samplegen::station_mix(2, 1, 1);
    std::ostringstream text;
    samplegen::write_export(text, options);
    return text.str();
  }

  static std::string export_name(int year, int month) {
    return "Quarn_" + std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) +
           ".txt";
  }

  InProcessResult run_at(const LocalClock& clock, SystemCalls& calls = operating_system()) const {
    return run_with({}, clock, calls);
  }
  // `budget`: the run's threads, as the test sets them; none: the process's processors.
  InProcessResult run_with(std::vector<std::string> arguments, const LocalClock& clock,
                           SystemCalls& calls = operating_system(),
                           ThreadBudget* budget = nullptr) const {
    CapturedConsole console;
    RunInputs inputs{std::move(arguments), clock, path_of("tavrolin").string()};
    inputs.budget = budget;
    const int status = run(inputs, console, calls);
    return {status, console.out_text(), console.err_text()};
  }

 private:
  TempDir folder_;
};

}  // namespace tavrolin::test
