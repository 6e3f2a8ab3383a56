// The walk with the checks: every record it reads handed over once, in file order, with its file
// and line; the days it finishes the same as without them; each extreme naming its record.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "checks/reading_checks.hpp"
#include "extremes/day_walk.hpp"
#include "walk_fixture.hpp"

namespace tavrolin::test {
namespace {

const std::string kHeader = export_header();
constexpr std::uint32_t kFirstRecordLine = 8;

struct CheckedWalk {
  std::vector<FinishedDay> days;
  std::vector<RecordPlace> places;
  std::vector<std::uint64_t> lines;  // of each record in its file
  bool previous_passed = false;      // the previous month's evening was found from its end
  std::vector<std::string> files;
  std::vector<QcFinding> findings;
};

CheckedWalk checked_walk(const std::string& previous, const std::string& reference,
                         const std::string& next, int NbJourLect, bool with_checks = true,
                         bool previous_from_end = true) {
  // No next-month text: no next-month export.
  ExportFile previous_file("previous.txt", ByteSource(previous));
  ExportFile reference_file("reference.txt", ByteSource(reference));
  ExportFile next_file("next.txt", ByteSource(next));
  const StationTable stations = read_station_line(previous_file);
  ReadingChecks checks(stations, std::vector<QcLimits>(stations.nbstations(), kDefaultLimits), {});
  CheckedWalk walked;
  const WalkResult result = walk_days(
      stations,
      {previous_file,
       reference_file,
       next.empty() ? nullptr : &next_file,
       {},
       {},
       previous_from_end},
      {2024, 2}, NbJourLect,
      [&](std::string_view date, std::span<const DayJSet> day) {
        walked.days.push_back({std::string(date), {day.begin(), day.end()}});
      },
      true, with_checks ? &checks : nullptr);
  EXPECT_TRUE(result.complete);
  checks.finish();
  for (std::uint64_t r = 0; r < checks.records_checked(); ++r) {
    walked.places.push_back(checks.place(r));
    walked.lines.push_back(checks.line_of(r));
  }
  walked.previous_passed = previous_file.passed_lines() != nullptr;
  walked.files.assign(checks.files().begin(), checks.files().end());
  walked.findings.assign(checks.findings().begin(), checks.findings().end());
  return walked;
}

// The line of the record stamped `stamp` in an export whose records start at `first`, one
// every five minutes.
std::uint32_t line_of(std::string_view first, std::string_view stamp) {
  return kFirstRecordLine + static_cast<std::uint32_t>((utc_of(stamp) - utc_of(first)) / 300);
}

TEST(WalkWithChecks, EveryRecordReadIsCheckedOnceInFileOrder) {
  // The whole of February: the last night is read from the next month's export.
  const CheckedWalk walked =
      checked_walk(kHeader + records("31/01/2024 00:00", "01/02/2024 00:00", 300),
                   kHeader + records("01/02/2024 00:00", "01/03/2024 00:00", 300),
                   kHeader + records("01/03/2024 00:00", "02/03/2024 00:00", 300), 29);
  ASSERT_EQ(walked.days.size(), 29U);
  ASSERT_EQ(walked.files, (std::vector<std::string>{"previous.txt", "reference.txt", "next.txt"}));
  // From the previous month's 18 UTC limit record to the next month's 06 UTC limit record.
  const struct {
    std::uint16_t file;
    std::string first_stamp, from, to;  // the export's first record, the first and last checked
  } spans[] = {{0, "31/01/2024 00:00", "31/01/2024 19:00", "31/01/2024 23:55"},
               {1, "01/02/2024 00:00", "01/02/2024 00:00", "29/02/2024 23:55"},
               {2, "01/03/2024 00:00", "01/03/2024 00:00", "01/03/2024 07:00"}};
  std::size_t r = 0;
  for (const auto& span : spans) {
    for (std::uint32_t line = line_of(span.first_stamp, span.from);
         line <= line_of(span.first_stamp, span.to); ++line, ++r) {
      ASSERT_LT(r, walked.places.size());
      EXPECT_EQ(walked.places[r].file, span.file);
      EXPECT_EQ(walked.lines[r], line);
    }
  }
  EXPECT_EQ(r, walked.places.size());
}

TEST(WalkWithChecks, TheDaysAreTheSameAndEachExtremeNamesItsRecord) {
  const std::string previous = kHeader + records("31/01/2024 00:00", "01/02/2024 00:00", 300);
  const std::string reference = kHeader + records("01/02/2024 00:00", "05/02/2024 00:00", 300);
  const CheckedWalk with = checked_walk(previous, reference, "", 3);
  const CheckedWalk without = checked_walk(previous, reference, "", 3, false);
  ASSERT_EQ(with.days.size(), 3U);
  ASSERT_EQ(without.days.size(), 3U);
  for (std::size_t d = 0; d < with.days.size(); ++d) {
    for (std::size_t n = 0; n < with.days[d].stations.size(); ++n) {
      const DayJSet& a = with.days[d].stations[n];
      const DayJSet& b = without.days[d].stations[n];
      for (auto extreme :
           {&DayJSet::TempMinJ, &DayJSet::TempMaxJ, &DayJSet::HumMinJ, &DayJSet::HumMaxJ,
            &DayJSet::RafMaxJ, &DayJSet::BarSeaMinJ, &DayJSet::BarSeaMaxJ}) {
        EXPECT_EQ((a.*extreme).value, (b.*extreme).value);
        EXPECT_EQ((a.*extreme).time, (b.*extreme).time);
        // The record's own stamp carries the extreme's clock time (extremes of the station's
        // kind that have a reading).
        if ((a.*extreme).time.empty() || (a.*extreme).value == kSentinelValue) continue;
        const std::string iso = iso_date_time(with.places[(a.*extreme).record]);
        EXPECT_EQ(iso.substr(11, 5), (a.*extreme).time) << "day " << d << ", station " << n;
      }
      EXPECT_EQ(a.PluieJour, b.PluieJour);
      EXPECT_EQ(a.coverage, b.coverage);
    }
  }
}

TEST(WalkWithChecks, AFaultIsFoundAtItsFileAndLine) {
  const std::string reference =
      kHeader + records("01/02/2024 00:00", "03/02/2024 00:00", 300,
                        [](std::int64_t utc, std::vector<std::string>& cells) {
                          if (utc == utc_of("01/02/2024 12:00")) {
                            cells[kUp + kGustOffset] = "10000000000000000000000000.0";
                          }
                        });
  const CheckedWalk walked = checked_walk(
      kHeader + records("31/01/2024 00:00", "01/02/2024 00:00", 300), reference, "", 1);
  // The fixture's readings count minutes, far out of range: only the planted one is 1e25.
  int found = 0;
  for (const QcFinding& f : walked.findings) {
    if (f.value != 1e25) continue;
    ++found;
    EXPECT_EQ(f.station, 0U);
    EXPECT_EQ(f.reading, Reading::Gust);
    EXPECT_EQ(f.test, QcTest::Range);
    EXPECT_EQ(f.flag, Flag::Error);
    EXPECT_EQ(walked.places[f.record].file, 1);
    EXPECT_EQ(walked.lines[f.record], line_of("01/02/2024 00:00", "01/02/2024 12:00"));
  }
  EXPECT_EQ(found, 1);
}

// A fault in the previous month's evening is found at its own line, the lines before the evening
// counted though they were never read, as when the whole file is searched.
TEST(WalkWithChecks, AFaultOfThePreviousMonthsEveningIsFoundAtItsLine) {
  const std::string previous =
      kHeader + records("31/01/2024 00:00", "01/02/2024 00:00", 300,
                        [](std::int64_t utc, std::vector<std::string>& cells) {
                          if (utc == utc_of("31/01/2024 21:00")) {
                            cells[kUp + kGustOffset] = "10000000000000000000000000.0";
                          }
                        });
  const std::string reference = kHeader + records("01/02/2024 00:00", "03/02/2024 00:00", 300);
  for (const bool from_end : {true, false}) {
    SCOPED_TRACE(from_end ? "from the end" : "through the whole file");
    const CheckedWalk walked = checked_walk(previous, reference, "", 1, true, from_end);
    EXPECT_EQ(walked.previous_passed, from_end);
    int found = 0;
    for (const QcFinding& f : walked.findings) {
      if (f.value != 1e25) continue;
      ++found;
      EXPECT_EQ(walked.places[f.record].file, 0);
      EXPECT_EQ(walked.lines[f.record], line_of("31/01/2024 00:00", "31/01/2024 21:00"));
    }
    EXPECT_EQ(found, 1);
  }
}

// The windows of the day's minimum and maximum temperature share 06 to 18 UTC: only without
// records there can the minimum lie above the maximum. A warm night before, a cold one after.
TEST(WalkWithChecks, TheDaysMinimumAboveItsMaximumIsFound) {
  const auto temperatures = [](std::int64_t utc, std::vector<std::string>& cells) {
    const double wobble = 0.2 * static_cast<double>((utc / 300) % 3);
    const double base = utc < utc_of("01/02/2024 12:00") ? 25.0 : 5.0;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", base + wobble);
    cells[kUp] = text;
  };
  const CheckedWalk walked =
      checked_walk(kHeader + records("31/01/2024 00:00", "01/02/2024 00:00", 300, temperatures),
                   kHeader + records("01/02/2024 00:00", "01/02/2024 07:00", 300, temperatures) +
                       records("01/02/2024 19:00", "03/02/2024 00:00", 300, temperatures),
                   "", 1);
  ASSERT_EQ(walked.days.size(), 1U);
  const DayJSet& up = walked.days[0].up();
  ASSERT_GT(up.TempMinJ.value, up.TempMaxJ.value);
  std::vector<std::uint64_t> flagged;
  for (const QcFinding& f : walked.findings) {
    if (f.test != QcTest::Consistency) continue;
    EXPECT_EQ(f.station, 0U);
    EXPECT_EQ(f.flag, Flag::Suspect);
    flagged.push_back(f.record);
  }
  EXPECT_EQ(flagged, (std::vector<std::uint64_t>{up.TempMinJ.record, up.TempMaxJ.record}));
}

// Cells left out are applied as missing: the days are those of the same exports with the
// missing marker in them, their records numbered as the checks number them. Among them the
// previous month's 18 UTC limit record, which starts day 1's minimum, the 06 UTC limit record that
// opens day 1's maximum, the last record of that window, one read from the next month's export,
// and three cells of one record.
TEST(WalkWithChecks, CellsLeftOutAreAppliedAsMissing) {
  const struct {
    std::string stamp;
    std::size_t column;
  } left_out[] = {{"31/01/2024 19:00", kUp},      {"01/02/2024 07:00", kDown},
                  {"01/02/2024 07:00", kBar},     {"01/02/2024 07:00", kDown + 1},
                  {"02/02/2024 06:55", kUp},      {"01/02/2024 15:00", kUp + 18},
                  {"01/03/2024 06:55", kDown + 1}};
  const auto exports = [&](bool blanked) {
    const Edit edit = [&](std::int64_t utc, std::vector<std::string>& cells) {
      for (const auto& cell : left_out) {
        if (blanked && utc_of(cell.stamp) == utc) cells[cell.column] = "----";
      }
    };
    return std::array{kHeader + records("31/01/2024 00:00", "01/02/2024 00:00", 300, edit),
                      kHeader + records("01/02/2024 00:00", "01/03/2024 00:00", 300, edit),
                      kHeader + records("01/03/2024 00:00", "02/03/2024 00:00", 300, edit)};
  };
  const auto plain = exports(false);
  const CheckedWalk numbered = checked_walk(plain[0], plain[1], plain[2], 29);
  std::vector<LeftOutCell> cells;
  for (const auto& cell : left_out) {
    const auto place = std::ranges::find(numbered.places, utc_of(cell.stamp) / 60,
                                         [](const RecordPlace& p) { return p.utc_minutes(); });
    ASSERT_NE(place, numbered.places.end()) << cell.stamp;
    cells.push_back({static_cast<std::uint64_t>(place - numbered.places.begin()), cell.column});
  }
  std::ranges::sort(cells);

  ExportFile previous("previous.txt", ByteSource(plain[0]));
  ExportFile reference("reference.txt", ByteSource(plain[1]));
  ExportFile next("next.txt", ByteSource(plain[2]));
  const StationTable stations = read_station_line(previous);
  std::vector<FinishedDay> days;
  const WalkResult result = walk_days(
      stations, {previous, reference, &next}, {2024, 2}, 29,
      [&](std::string_view date, std::span<const DayJSet> day) {
        days.push_back({std::string(date), {day.begin(), day.end()}});
      },
      true, nullptr, cells);
  ASSERT_TRUE(result.complete);

  const auto blanked = exports(true);
  const CheckedWalk expected = checked_walk(blanked[0], blanked[1], blanked[2], 29);
  ASSERT_EQ(days.size(), expected.days.size());
  for (std::size_t d = 0; d < days.size(); ++d) {
    EXPECT_TRUE(days[d].stations == expected.days[d].stations) << "day " << d + 1;
  }
  // The cells did change the days: day 1's maximum of Down starts one record later.
  EXPECT_NE(days[0].down().TempMaxJ, numbered.days[0].down().TempMaxJ);
  EXPECT_NE(days[0].up().TempMinJ, numbered.days[0].up().TempMinJ);
}

}  // namespace
}  // namespace tavrolin::test
