// Readings flagged as errors are left out of everything the report computes: the months of a
// folder with planted faults give the figures, year, records and averages of the same months with
// the faulty cells deleted, while their summary keeps what the logger wrote.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/calendar.hpp"
#include "e2e/run_in_process.hpp"
#include "export/station_table.hpp"
#include "support/export_text.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

using test::read_file;
using test::with_cell;
using test::write_file;

const LocalClock kLater{2030, 1, 1, 10};

// A faulty reading: the record's stamp, its station (the n-th of its kind) and reading, the value
// written.
struct Fault {
  YearMonth month;
  std::string stamp;
  StationKind kind;
  std::size_t nth;
  std::size_t offset;
  std::string value;
};

const std::vector<Fault> kFaults = {
    // A spike in an earlier August, which the averages of August take.
    {{2022, 8}, "10/08/2022 14:00", StationKind::ISS, 0, kTemperatureOffset, "40.0"},
    // Out of range, on the 06 UTC limit record that opens the day's maximum.
    {{2023, 8}, "12/08/2023 08:00", StationKind::ISS, 1, kTemperatureOffset, "85.0"},
    {{2023, 8}, "20/08/2023 09:00", StationKind::BAR, 0, kPressureOffset, "500.0"},
    {{2023, 8}, "25/08/2023 03:00", StationKind::ISS, 0, kHumidityOffset, "120"},
    {{2021, 9}, "05/09/2021 13:00", StationKind::ISS, 0, kGustOffset, "300.0"},
};

std::size_t column_of(const std::string& text, StationKind kind, std::size_t nth,
                      std::size_t offset) {
  const StationTable stations = discover_stations(text.substr(0, text.find('\r')));
  for (std::size_t n = 0; n < stations.nbstations(); ++n) {
    if (stations.kinds[n] == kind && nth-- == 0) return stations.TabNumColStations[n] + offset;
  }
  return 0;
}

// The parts of a page between `open` and the next `close`, in order.
std::string parts_of(const std::string& page, const std::string& open, const std::string& close) {
  std::string parts;
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    parts += page.substr(at, page.find(close, at) - at) + '\n';
  }
  return parts;
}

// The lines of a table without their last `columns` fields.
std::string without_last(const std::string& table, int columns) {
  std::string kept;
  std::size_t begin = 0;
  for (std::size_t end = table.find("\r\n"); end != std::string::npos;
       begin = end + 2, end = table.find("\r\n", begin)) {
    std::string line = table.substr(begin, end - begin);
    for (int c = 0; c < columns; ++c) line.erase(line.rfind(','));
    kept += line + '\n';
  }
  return kept;
}

class LeftOut : public ::testing::Test {
 protected:
  // Both folders hold the same months, one with the faults, the other with their cells deleted.
  void SetUp() override {
    for (const int year : {2021, 2022, 2023}) {
      for (int month = 7; month <= 9; ++month) {
        std::string planted = test::RunFolder::export_text(year, month, 3600);
        std::string deleted = planted;
        for (const Fault& f : kFaults) {
          if (f.month.year != year || f.month.month != month) continue;
          const std::size_t column = column_of(planted, f.kind, f.nth, f.offset);
          ASSERT_NE(planted.find(f.stamp + ';'), std::string::npos) << f.stamp;
          planted = with_cell(planted, f.stamp, column, f.value);
          deleted = with_cell(deleted, f.stamp, column, "----");
        }
        const std::string name = test::RunFolder::export_name(year, month);
        write_file(planted_.path_of(name), planted);
        write_file(deleted_.path_of(name), deleted);
      }
    }
  }
  static test::InProcessResult run(const test::RunFolder& folder,
                                   std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--dir=" + folder.folder());
    return folder.run_with(std::move(arguments), kLater);
  }
  // Runs both folders alike and gives the file `name` of each.
  std::array<std::string, 2> both(const std::vector<std::string>& arguments,
                                  const std::string& name) const {
    for (const test::RunFolder* folder : {&planted_, &deleted_}) {
      const auto result = run(*folder, arguments);
      // The last September lacks the night of its last day: 3, incomplete, from the history.
      EXPECT_NE(result.status, kExitFailure) << result.err;
    }
    return {read_file(planted_.path_of(name)), read_file(deleted_.path_of(name))};
  }

  test::RunFolder planted_;
  test::RunFolder deleted_;
};

TEST_F(LeftOut, TheFiguresRecordsAndAveragesAreThoseOfTheMonthsWithoutTheFaultyReadings) {
  const auto [qc, qc_deleted] = both({"--month", "2023-08", "--report"}, "Tavrolin_2023-08.qc.csv");
  // The faults were found, as errors.
  for (const std::string& flagged :
       {std::string(",temperature,85,range,"), std::string(",pressure,500,range,"),
        std::string(",humidity,120,range,")}) {
    const std::size_t at = qc.find(flagged);
    ASSERT_NE(at, std::string::npos) << flagged << qc.substr(0, 2000);
    const std::string row = qc.substr(at, qc.find("\r\n", at) - at);
    EXPECT_NE(row.find(",error,"), std::string::npos) << row;
  }
  const auto month = [&](const test::RunFolder& folder, const std::string& suffix) {
    return read_file(folder.path_of("Tavrolin_2023-08" + suffix));
  };
  EXPECT_EQ(month(planted_, ".month.csv"), month(deleted_, ".month.csv"));
  const std::string tidy = month(planted_, ".tidy.csv");
  EXPECT_EQ(without_last(tidy, 2), without_last(month(deleted_, ".tidy.csv"), 2));
  // The day of the 85.0 shows what its summary shows beside its own value.
  EXPECT_NE(tidy.find("2023-08-12,ISS 02,1002,ISS,temp_max,"), std::string::npos);
  EXPECT_NE(tidy.find(",85.0,1\r\n"), std::string::npos) << tidy.substr(0, 300);
  for (const std::string& table :
       {std::string("<table class=\"figures\""), std::string("<table class=\"averages\"")}) {
    const std::string planted = parts_of(month(planted_, ".html"), table, "</table>");
    EXPECT_FALSE(planted.empty()) << table;
    EXPECT_EQ(planted, parts_of(month(deleted_, ".html"), table, "</table>")) << table;
  }
  // The summary is the logger's record: it keeps the faults.
  EXPECT_NE(month(planted_, ".csv").find("; 85.0 ; 08:00;"), std::string::npos);

  const auto [year, year_deleted] = both({"--year", "2023"}, "Tavrolin_2023.year.csv");
  EXPECT_EQ(year, year_deleted);
  const auto [records, records_deleted] = both({"--records"}, "Tavrolin_records.csv");
  EXPECT_EQ(records, records_deleted);
}

}  // namespace
}  // namespace tavrolin
