// What an attacker's or a broken logger's export does to every mode of the run: one wild
// reading, a huge name, a line of a million stations, a configuration that is no file or too
// large. Each ends with its status and its message, and the report stays the size of any
// other. (Their peak memory is measured on the real executable by tools/bench-memory.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_stream.hpp"
#include "e2e/run_in_process.hpp"
#include "export/station_table.hpp"
#include "samplegen/samplegen.hpp"

namespace tavrolin {
namespace {

using test::read_file;
using test::write_file;

// The morning of 1 April: every run sees the months whole, and April is not over yet.
const LocalClock kLater{2024, 4, 1, 10};

// The modes, each on February 2024 or on the year and the records around it.
const std::vector<std::vector<std::string>> kModes = {
    {"--month=2024-02"}, {"--month=2024-02", "--report"}, {"--year=2024"}, {"--records"}};

std::string mode_name(const std::vector<std::string>& mode) {
  std::string name;
  for (const std::string& argument : mode) name += argument + " ";
  return name;
}

class HostileInputs : public ::testing::Test {
 protected:
  // December to March, hourly: the year and the records have their months before and after.
  void SetUp() override {
    for (const auto& [year, month] : {std::pair{2023, 12}, {2024, 1}, {2024, 2}, {2024, 3}}) {
      texts_.push_back(test::RunFolder::export_text(year, month, 3600));
      names_.push_back(test::RunFolder::export_name(year, month));
    }
    write_all();
    // April's first hours, as the logger holds them that morning, close March.
    folder_.write_export(2024, 4, 3600, samplegen::month_start_utc(2024, 4) + 12 * 3600);
  }
  void write_all() const {
    for (std::size_t m = 0; m < texts_.size(); ++m) write_file(path(names_[m]), texts_[m]);
  }
  std::string path(const std::string& name) const { return folder_.path_of(name).string(); }
  test::InProcessResult run(std::vector<std::string> arguments) const {
    arguments.push_back("--dir=" + folder_.folder());
    return folder_.run_with(std::move(arguments), kLater);
  }
  // The export of February with the cell `column` of its 10th at 12:00 replaced by `cell`.
  void set_february_cell(std::size_t column, std::string_view cell) const {
    std::string text = texts_[2];
    const std::size_t line = text.find("\r\n10/02/2024 12:00;") + 2;
    std::size_t begin = line;
    for (std::size_t c = 0; c < column; ++c) begin = text.find(';', begin) + 1;
    const std::size_t end = text.find_first_of(";\r", begin);
    text.replace(begin, end - begin, cell);
    write_file(path(names_[2]), text);
  }
  // Every export with `line` in place of its station line.
  void set_station_lines(const std::string& line) const {
    for (std::size_t m = 0; m < texts_.size(); ++m) {
      write_file(path(names_[m]), line + texts_[m].substr(texts_[m].find("\r\n")));
    }
  }
  std::string station_line() const { return texts_[0].substr(0, texts_[0].find("\r\n")); }

  test::RunFolder folder_;
  std::vector<std::string> texts_;
  std::vector<std::string> names_;
};

// The checks flag the reading as an error, which the day's values leave out: the charts keep the
// scale of the other readings, so that the page is the size of a page without it.
TEST_F(HostileInputs, AWildReadingEndsEveryModeWellWithPagesOfTheirUsualSize) {
  const StationTable stations = discover_stations(station_line());
  const std::size_t temperature = stations.TabNumColStations[0] + kTemperatureOffset;
  const std::size_t pressure = stations.TabNumColStations[2] + kPressureOffset;
  ASSERT_EQ(stations.kinds[2], StationKind::BAR);
  for (const std::string value :
       {"1e9", "1e12", "1e25", "1e308", "-1e308", "12345678901234567890123"}) {
    for (const std::size_t column : {temperature, pressure}) {
      set_february_cell(column, value);
      for (const auto& mode : kModes) {
        SCOPED_TRACE(value + " in column " + std::to_string(column) + ", " + mode_name(mode));
        const test::InProcessResult result = run(mode);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
      }
      for (const std::string page : {"Tavrolin_2024-02.html", "Tavrolin_2024.html"}) {
        struct stat status {};
        ASSERT_EQ(stat(path(page).c_str(), &status), 0) << page;
        EXPECT_LT(status.st_size, 200'000) << page;
      }
      // The reading is flagged and left out of the day's values: the charts draw the readings
      // around it, the page lists it to check.
      const std::string page = read_file(path("Tavrolin_2024-02.html"));
      EXPECT_EQ(page.find(", off the scale</title>"), std::string::npos) << value;
      EXPECT_NE(read_file(path("Tavrolin_2024-02.qc.csv")).find(",range,"), std::string::npos)
          << value;
    }
  }
}

TEST_F(HostileInputs, HugeNamesAndStationLinesEndWithTheirStatusAndMessage) {
  struct Case {
    std::string what;
    std::string station_line;
    int status;
    std::string message;  // after "<export>:1: "
  };
  std::string most_stations = "Date";
  for (std::size_t s = 0; s <= kMostStations; ++s) most_stations += ";BAR";
  std::string cells;
  for (int s = 0; s < 1'000'000; ++s) cells += ";ISS";
  std::string name = station_line();
  name.replace(name.find("ISS"), 3, "ISS" + std::string(15 << 20, ' '));
  for (const Case& c : {
           Case{"a station name of 15 MiB", name, 0, ""},
           Case{"10001 stations", most_stations, 1,
                "more than 10000 stations in the station line, the most a run takes"},
           Case{"a million ISS cells", "Date" + cells, 1,
                "more than 10000 stations in the station line, the most a run takes"},
       }) {
    set_station_lines(c.station_line);
    for (const auto& mode : kModes) {
      SCOPED_TRACE(c.what + ", " + mode_name(mode));
      const test::InProcessResult result = run(mode);
      EXPECT_EQ(result.status, c.status);
      if (!c.message.empty()) {
        EXPECT_NE(result.err.find(path(names_[1]) + ":1: " + c.message), std::string::npos)
            << result.err;
      }
    }
  }
}

// A configuration that no reader could finish, or that would take the run's memory, is told
// before the run reads an export, in every mode.
TEST_F(HostileInputs, HostileConfigurationsAreBadCommandLines) {
  const std::string fifo = path("fifo.toml");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string too_large = ": more than 1 MiB, the most a configuration file may hold\n";
  std::string array = "[qc.temperature]\nminimum = [";
  while (array.size() < 10'000'000) array += "1,";
  write_file(path("array.toml"), array + "1]\n");
  write_file(path("string.toml"),
             "[stations.1001]\nname = \"" + std::string(50 << 20, 'a') + "\"\n");
  std::string tables;
  for (int s = 0; s < 200'000; ++s) tables += "[stations.s" + std::to_string(s) + "]\n";
  write_file(path("tables.toml"), tables);
  struct Case {
    std::string file;
    std::string message;
  };
  for (const Case& c : {
           Case{fifo, "tavrolin: --config " + fifo + ": not a regular file: a FIFO\n"},
           Case{folder_.folder(),
                "tavrolin: --config " + folder_.folder() + ": not a regular file: a folder\n"},
           Case{path("array.toml"), path("array.toml") + too_large},
           Case{path("string.toml"), path("string.toml") + too_large},
           Case{path("tables.toml"), path("tables.toml") + too_large},
       }) {
    for (std::vector<std::string> mode : kModes) {
      SCOPED_TRACE(c.file + ", " + mode_name(mode));
      mode.push_back("--config=" + c.file);
      const test::InProcessResult result = run(mode);
      EXPECT_EQ(result.status, 64);
      EXPECT_EQ(result.err, c.message);
    }
  }
}

}  // namespace
}  // namespace tavrolin
