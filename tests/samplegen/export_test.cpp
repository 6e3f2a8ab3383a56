/*
 * Runs write_export into a string and takes the text apart into lines and cells, so that the
 * checks work on the finished export. Since the weather comes from a seed, expected values come
 * from the column layout, from counting intervals, or from a second export with other options. The
 * parsing helpers report malformed text as a test failure but still return a result. Some tests
 * leave the year or the interval at the defaults of Options, and their figures hold only while
 * these are 2024 and 300 seconds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "samplegen/samplegen.hpp"

namespace tavrolin::samplegen {
namespace {

std::string generate(const Options& options) {
  std::ostringstream out;
  write_export(out, options);
  return out.str();
}

// Lines without their CR LF; a line end of any other form fails the test.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "last line has no CR LF";
    // The failed expectation does not leave the function. Without the break, npos + 2 would wrap
    // around to 1 and the search could go on without end.
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// Keeps empty cells, so that an index always names the same column: "a;;b" gives three cells, and
// a line ending in a semicolon gives an empty last one.
std::vector<std::string> cells_of_line(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = line.find(';', start);
    // For the last cell semicolon is npos, and substr cuts the oversized count down to the end of
    // the line.
    cells.push_back(line.substr(start, semicolon - start));
    if (semicolon == std::string::npos) return cells;
    start = semicolon + 1;
  }
}

// The whole cell has to be a number: an empty cell, "----" or a leading space fails the test. The
// function returns all the same, with 0.0 if nothing could be read.
double number(const std::string& cell) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  EXPECT_TRUE(ec == std::errc{} && end == cell.data() + cell.size()) << '"' << cell << '"';
  return value;
}

constexpr int kHeaderLines = 7;

// A BAR station stands between the two ISS stations, so the second ISS group starts in the right
// column only if groups of different widths are added up correctly.
Options mixed_stations() {
  Options o;
  o.year = 2024;
  o.month = 3;
  o.stations = {make_station(Kind::ISS, 1), make_station(Kind::BAR, 1), make_station(Kind::ISS, 2),
                make_station(Kind::AGR, 1), make_station(Kind::INT, 1)};
  return o;
}

TEST(WriteExport, StationLineGivesEachStationItsGroup) {
  Options o = mixed_stations();
  o.end_utc = month_start_utc(2024, 3) + 3600;
  const auto lines = lines_of(generate(o));
  ASSERT_GT(lines.size(), static_cast<std::size_t>(kHeaderLines));

  const auto cells = cells_of_line(lines[0]);
  ASSERT_EQ(cells.size(), 1u + 27 + 2 + 27 + 2 + 2);
  // The starts follow from the group widths, after the stamp in column 0: 1 + 27 = 28, 28 + 2 =
  // 30, 30 + 27 = 57, 57 + 2 = 59.
  const std::size_t expected_columns[] = {1, 28, 30, 57, 59};
  std::vector<std::size_t> station_columns;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].empty()) continue;
    station_columns.push_back(i);
    // Without this step the identifier, which is not empty, would be taken for the next station.
    ++i;  // the identifier
  }
  ASSERT_EQ(station_columns,
            std::vector<std::size_t>(std::begin(expected_columns), std::end(expected_columns)));
  for (std::size_t s = 0; s < o.stations.size(); ++s) {
    const std::size_t c = station_columns[s];
    EXPECT_EQ(cells[c], o.stations[s].name);
    EXPECT_EQ(cells[c].substr(0, 3), kind_name(o.stations[s].kind));
    EXPECT_EQ(cells[c + 1], o.stations[s].id);
  }

  for (std::size_t n = kHeaderLines; n < lines.size(); ++n) {
    const auto record = cells_of_line(lines[n]);
    ASSERT_EQ(record.size(), cells.size()) << lines[n];
    // First columns of the two ISS groups. Offset 26 is the last column of a group, the rain total
    // that later tests read as cell 27 of the first station.
    for (const std::size_t iss : {std::size_t{1}, std::size_t{30}}) {
      EXPECT_GT(number(record[iss]), -30.0);
      EXPECT_LT(number(record[iss]), 40.0);
      const double humidity = number(record[iss + 1]);
      EXPECT_TRUE(humidity >= 0.0 && humidity <= 100.0) << humidity;
      EXPECT_GE(number(record[iss + 18]), 0.0);
      EXPECT_GE(number(record[iss + 26]), 0.0);
    }
    const double pressure = number(record[28]);
    EXPECT_TRUE(pressure > 950.0 && pressure < 1060.0) << pressure;
  }
}

// The size becomes an int before the subtraction, so a text shorter than the header gives a
// negative count and not a huge one.
int record_count(const std::string& text) {
  return static_cast<int>(lines_of(text).size()) - kHeaderLines;
}

std::string first_cell(const std::string& line) {
  return line.substr(0, line.find(';'));
}

// Stamps are legal time, one record per interval of UTC: the spring night loses an hour of
// stamps and the autumn night repeats one.
TEST(WriteExport, RecordsCoverTheMonthInLegalTime) {
  struct Case {
    int month, interval;
    int records;
    const char *first, *last;
  };
  // A day has 288 intervals of 300 seconds, so the hour lost in March takes off 12 records; the
  // hour gained in October adds 6 of 600 seconds. At 45 seconds a day has 1920 records, and the
  // expected stamps carry seconds because not every record falls on a full minute.
  const Case cases[] = {
      {2, 300, 29 * 288, "01/02/2024 00:00", "29/02/2024 23:55"},
      {3, 300, 31 * 288 - 12, "01/03/2024 00:00", "31/03/2024 23:55"},
      {10, 600, 31 * 144 + 6, "01/10/2024 00:00", "31/10/2024 23:50"},
      {12, 3600, 31 * 24, "01/12/2024 00:00", "31/12/2024 23:00"},
      {1, 45, 31 * 1920, "01/01/2024 00:00:00", "31/01/2024 23:59:15"},
  };
  for (const auto& c : cases) {
    Options o;
    o.month = c.month;
    o.interval_seconds = c.interval;
    o.stations = {make_station(Kind::BAR, 1)};
    const auto lines = lines_of(generate(o));
    ASSERT_GT(lines.size(), static_cast<std::size_t>(kHeaderLines));
    EXPECT_EQ(static_cast<int>(lines.size()) - kHeaderLines, c.records) << c.first;
    EXPECT_EQ(first_cell(lines[kHeaderLines]), c.first);
    EXPECT_EQ(first_cell(lines.back()), c.last);
  }
}

// The end is exclusive. One hour holds the records from 0 to 3300 seconds, 12 in all with the last
// at 00:55; one second more lets in the record at 3600. An end equal to the start leaves no
// record.
TEST(WriteExport, StopsBeforeEndUtc) {
  Options o = mixed_stations();
  o.end_utc = month_start_utc(2024, 3) + 3600;
  const auto lines = lines_of(generate(o));
  ASSERT_EQ(record_count(generate(o)), 12);
  EXPECT_EQ(first_cell(lines.back()), "01/03/2024 00:55");

  o.end_utc = *o.end_utc + 1;
  EXPECT_EQ(record_count(generate(o)), 13);
  o.end_utc = month_start_utc(2024, 3);
  EXPECT_EQ(record_count(generate(o)), 0);
}

// With both rates above zero, the repeated run also covers which records and readings are dropped.
// The station line does not depend on the seed.
TEST(WriteExport, SameSeedSameBytesOtherSeedOtherWeather) {
  Options o = mixed_stations();
  o.missing_rate = 0.05;
  o.gap_rate = 0.05;
  const std::string once = generate(o);
  EXPECT_EQ(generate(o), once);
  o.seed = 2;
  const std::string other = generate(o);
  EXPECT_NE(other, once);
  EXPECT_EQ(lines_of(other)[0], lines_of(once)[0]);
}

// Gaps and missing readings only remove: every record kept carries the readings it has in the
// complete export, so the weather does not depend on them.
TEST(WriteExport, GapsAndMissingReadingsLeaveTheRestUnchanged) {
  Options o = mixed_stations();
  o.end_utc = month_start_utc(2024, 3) + 2 * 86400;
  const auto complete = lines_of(generate(o));
  o.gap_rate = 0.3;
  o.missing_rate = 0.2;
  const auto sparse = lines_of(generate(o));

  const std::size_t records = complete.size() - kHeaderLines;
  // The limits lie around the 70% that a gap rate of 0.3 leads one to expect: of 576 records in
  // two days, more than 345 and fewer than 460 have to remain.
  EXPECT_LT(sparse.size() - kHeaderLines, records * 8 / 10);
  EXPECT_GT(sparse.size() - kHeaderLines, records * 6 / 10);
  // Both exports run in time order and no stamp repeats on these two days, so at only has to move
  // forward to find the matching record.
  std::size_t at = kHeaderLines, missing = 0, readings = 0;
  for (std::size_t n = kHeaderLines; n < sparse.size(); ++n) {
    while (at < complete.size() && first_cell(complete[at]) != first_cell(sparse[n])) ++at;
    ASSERT_LT(at, complete.size()) << "record not in the complete export: " << sparse[n];
    const auto full = cells_of_line(complete[at]);
    const auto cells = cells_of_line(sparse[n]);
    ASSERT_EQ(cells.size(), full.size());
    for (std::size_t i = 1; i < cells.size(); ++i) {
      // Cells blank in the complete export hold no reading. They must stay blank instead of
      // turning into "----", and they do not count towards the missing share.
      if (full[i].empty()) {
        EXPECT_TRUE(cells[i].empty());
        continue;
      }
      ++readings;
      if (cells[i] == "----") {
        ++missing;
      } else {
        EXPECT_EQ(cells[i], full[i]);
      }
    }
  }
  EXPECT_GT(missing, readings / 10);
  EXPECT_LT(missing, readings * 3 / 10);
}

// The gauge's daily total only grows, and restarts at 06 UTC (07:00 legal in winter), the end of
// the climatological rain day.
TEST(WriteExport, RainAccumulatesOverTheDayAndRestartsAt06Utc) {
  Options o;
  o.month = 1;
  o.interval_seconds = 600;
  o.stations = {make_station(Kind::ISS, 1)};
  const auto lines = lines_of(generate(o));
  double previous = 0.0, wettest = 0.0;
  int restarts = 0;
  for (std::size_t n = kHeaderLines; n < lines.size(); ++n) {
    const auto cells = cells_of_line(lines[n]);
    const double rain = number(cells[27]);
    if (rain < previous) {
      EXPECT_EQ(cells[0].substr(11), "07:00") << "rain fell back at " << cells[0];
      ++restarts;
    }
    wettest = std::max(wettest, rain);
    previous = rain;
  }
  // A dry day leaves the total at zero and shows no restart, so more than three restarts need rain
  // on at least four gauge days.
  EXPECT_GT(restarts, 3);
  EXPECT_GT(wettest, 1.0);
}

// A file starts at midnight, well into the gauge's day: its first records must show the rain
// since 06 UTC, as the previous month's file would have gone on to show.
TEST(WriteExport, RainTotalsContinueIntoTheNextMonthsFile) {
  Options o;
  o.month = 3;
  o.interval_seconds = 300;
  o.stations = {make_station(Kind::ISS, 1), make_station(Kind::ISS, 2)};
  bool some_rain = false;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    o.seed = seed;
    // Set again in each pass, because the one before left April here.
    o.month = 3;
    o.end_utc = month_end_utc(2024, 3) + 86400;
    const auto overrun = lines_of(generate(o));
    o.month = 4;
    o.end_utc = month_end_utc(2024, 3) + 86400;
    const auto april = lines_of(generate(o));
    ASSERT_EQ(april.size(), static_cast<std::size_t>(kHeaderLines + 288));
    // The March export runs one day past its month, so its last 288 records bear the stamps of the
    // April export, but with totals carried on from March.
    const std::size_t offset = overrun.size() - 288;
    for (std::size_t n = kHeaderLines; n < april.size(); ++n) {
      const auto expected = cells_of_line(overrun[offset + n - kHeaderLines]);
      const auto cells = cells_of_line(april[n]);
      ASSERT_EQ(cells[0], expected[0]);
      EXPECT_EQ(cells[27], expected[27]) << cells[0];
      EXPECT_EQ(cells[54], expected[54]) << cells[0];
      // Only the first record counts here, since rain shown in later ones could have fallen after
      // midnight.
      some_rain = some_rain || (n == kHeaderLines && number(cells[27]) > 0.0);
    }
  }
  EXPECT_TRUE(some_rain) << "no seed had rain before midnight; the check above proved little";
}

}  // namespace
}  // namespace tavrolin::samplegen
