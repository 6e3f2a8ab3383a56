// The records of daily extremes read from generated exports: each keeps the day it counts for as
// its date and its instant as the station logged it, in legal time with that day's offset, and
// the page shows the instant, whose date and time name one day.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/calendar.hpp"
#include "e2e/run_in_process.hpp"
#include "support/export_text.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

using test::read_file;

constexpr int kInterval = 3600;
constexpr std::int64_t kHour = 3600;

std::string tenths_text(int tenths) {
  const int magnitude = std::abs(tenths);
  return std::string(tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
         std::to_string(magnitude % 10);
}

// The export with the first ISS station's temperature, over the 12 hours either side of the
// legal stamp `at`, running 1.5 degrees an hour to `tenths` there and back, as the air does: a
// low or a high of the night that no check flags.
std::string with_night_extreme(std::string text, const std::string& at, int tenths, bool high) {
  const std::int64_t middle = test::utc_of(at);
  for (std::int64_t hours = -12; hours <= 12; ++hours) {
    const int away = 15 * static_cast<int>(std::abs(hours));
    text = test::with_cell(text, test::legal_stamp_of(middle + hours * kHour), 1,
                           tenths_text(high ? tenths - away : tenths + away));
  }
  return text;
}

TEST(RecordsInstant, ADailyExtremeCountsForItsDayAndShowsItsInstant) {
  const test::RunFolder folder;
  for (YearMonth m{2023, 12}; m.year < 2024 || m.month <= 8; m = month_after(m)) {
    std::string text = test::RunFolder::export_text(m.year, m.month, kInterval);
    // Summer: a minimum read at 23:00 on the 18th, 21 UTC, after the 18 UTC that ends the 18th's
    // window, is the 19th's.
    if (m.month == 7) text = with_night_extreme(text, "18/07/2024 23:00", -30, false);
    // Winter: a maximum read at 01:00 on the 15th, 00 UTC, before the 06 UTC that ends the 14th's
    // window, is the 14th's.
    if (m.month == 1) text = with_night_extreme(text, "15/01/2024 01:00", 250, true);
    test::write_file(folder.path_of(test::RunFolder::export_name(m.year, m.month)), text);
  }
  // September's first hours, as the logger holds them on the morning of the 1st, close August.
  folder.write_export(2024, 9, kInterval, samplegen::month_start_utc(2024, 9) + 12 * kHour);
  const auto result =
      folder.run_with({"--dir=" + folder.folder(), "--records"}, LocalClock{2024, 9, 1, 10});
  ASSERT_EQ(result.status, kExitSuccess) << result.err;

  const std::string table = read_file(folder.path_of("Tavrolin_records.csv"));
  EXPECT_TRUE(
      table.starts_with("station,station_id,kind,scope,record,value,date,time,datetime,first_year,"
                        "last_year,last_date,ties,also\r\n"));
  EXPECT_NE(table.find("\r\nISS 01,1001,ISS,07,temp_min_lowest,-3.0,2024-07-19,23:00,"
                       "2024-07-18T23:00+02:00,2024,2024,,0,\r\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\r\nISS 01,1001,ISS,01,temp_max_highest,25.0,2024-01-14,01:00,"
                       "2024-01-15T01:00+01:00,2024,2024,,0,\r\n"),
            std::string::npos)
      << table;

  const std::string page = read_file(folder.path_of("Tavrolin_records.html"));
  EXPECT_NE(page.find("-3.0<br><small class=\"date\"><time datetime=\"2024-07-18T23:00+02:00\" "
                      "title=\"for the day of 2024-07-19\">2024-07-18 23:00</time></small>"),
            std::string::npos);
  EXPECT_NE(page.find("25.0<br><small class=\"date\"><time datetime=\"2024-01-15T01:00+01:00\" "
                      "title=\"for the day of 2024-01-14\">2024-01-15 01:00</time></small>"),
            std::string::npos);
}

}  // namespace
}  // namespace tavrolin
