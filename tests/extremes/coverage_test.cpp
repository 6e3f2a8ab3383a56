#include "extremes/coverage.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/calendar.hpp"
#include "base/record_stamp.hpp"
#include "export/record.hpp"
#include "walk_fixture.hpp"

namespace tavrolin::test {
namespace {

const std::string kHeader = export_header();

// A quantity's mask in a station's day.
enum class Quantity { TempMin, TempMax, Pluie, Hum, Raf, BarSea };

HourMask mask_of(const DayCoverage& c, Quantity q) {
  switch (q) {
    case Quantity::TempMin:
      return c.TempMin;
    case Quantity::TempMax:
      return c.TempMax;
    case Quantity::Pluie:
      return c.Pluie;
    case Quantity::Hum:
      return c.Hum;
    case Quantity::Raf:
      return c.Raf;
    case Quantity::BarSea:
      return c.BarSea;
  }
  return 0;
}

const char* name_of(Quantity q) {
  static const char* const names[] = {"TempMin", "TempMax", "Pluie", "Hum", "Raf", "BarSea"};
  return names[static_cast<int>(q)];
}

constexpr HourMask kAllHours = (HourMask{1} << 24) - 1;

std::int64_t utc(int year, int month, int day, int hour) {
  return samplegen::seconds_from_civil({year, month, day, hour, 0, 0});
}

// Readings left out ("----") from UTC instant `from` to `to`, in the cells at `offsets` of both
// ISS stations, or in the BAR station's cell.
struct Blank {
  std::int64_t from, to;
  std::vector<std::size_t> offsets;  // of the ISS stations; empty for the BAR station
};

Edit blanking(std::vector<Blank> blanks) {
  return [blanks](std::int64_t at, std::vector<std::string>& cells) {
    for (const Blank& b : blanks) {
      if (at < b.from || at >= b.to) continue;
      if (b.offsets.empty()) cells[kBar] = "----";
      for (std::size_t offset : b.offsets) {
        cells[kUp + offset] = " - - - - ";
        cells[kDown + offset] = "----";
      }
    }
  };
}

// Records "from|to|from|to..." in legal time: each pair one stretch, the rest a gap.
std::string stretches(std::string_view ranges, const Edit& edit = {}) {
  std::string text = kHeader;
  while (!ranges.empty()) {
    const auto bar = ranges.find('|');
    const std::string_view from = ranges.substr(0, bar);
    ranges.remove_prefix(bar + 1);
    const auto next = ranges.find('|');
    const std::string_view to = ranges.substr(0, next);
    text += records(from, to, 300, edit);
    ranges = next == std::string_view::npos ? std::string_view() : ranges.substr(next + 1);
  }
  return text;
}

// The hours of a window (0-23 from its start) that are expected without a reading.
struct Uncovered {
  int day;
  Quantity quantity;
  std::set<int> hours;
};

struct CoverageCase {
  std::string name;
  std::string previous, reference, next;  // stretches of records; next empty: no file
  Edit edit;                              // applied to the records of all three files
  int year, month, NbJourLect;
  std::vector<Uncovered> uncovered;  // every other window of every day is covered whole
};

void PrintTo(const CoverageCase& c, std::ostream* os) {
  *os << c.name;
}

class CoverageTest : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(CoverageTest, CountsTheHoursOfEachWindowThatHadAReading) {
  const CoverageCase& c = GetParam();
  const auto outcome =
      walk(stretches(c.previous, c.edit), stretches(c.reference, c.edit),
           c.next.empty() ? std::nullopt : std::optional(stretches(c.next, c.edit)), c.NbJourLect,
           {c.year, c.month}, true);
  ASSERT_TRUE(outcome.result.complete);
  ASSERT_EQ(outcome.days.size(), static_cast<std::size_t>(c.NbJourLect));
  std::map<std::pair<int, Quantity>, HourMask> expected;
  for (const Uncovered& u : c.uncovered) {
    HourMask& mask = expected.try_emplace({u.day, u.quantity}, kAllHours).first->second;
    for (int hour : u.hours) mask &= ~(HourMask{1} << hour);
  }
  for (int day = 1; day <= c.NbJourLect; ++day) {
    const FinishedDay& finished = outcome.days[day - 1];
    for (Quantity q : {Quantity::TempMin, Quantity::TempMax, Quantity::Pluie, Quantity::Hum,
                       Quantity::Raf, Quantity::BarSea}) {
      const auto found = expected.find({day, q});
      const HourMask want = found == expected.end() ? kAllHours : found->second;
      const auto& stations = q == Quantity::BarSea
                                 ? std::vector<DayJSet>{finished.bar()}
                                 : std::vector<DayJSet>{finished.up(), finished.down()};
      for (const DayJSet& station : stations) {
        EXPECT_EQ(mask_of(station.coverage, q), want)
            << "day " << day << " " << name_of(q) << ": " << hours_covered(want) << " hours wanted";
      }
    }
  }
}

constexpr std::size_t kTemperature = kTemperatureOffset;
constexpr std::size_t kHumidity = kHumidityOffset;
constexpr std::size_t kGust = kGustOffset;
constexpr std::size_t kRain = kRainOffset;

INSTANTIATE_TEST_SUITE_P(
    DayWalk, CoverageTest,
    ::testing::Values(
        CoverageCase{"full_winter_records",
                     "30/01/2024 00:00|01/02/2024 00:00",
                     "01/02/2024 00:00|05/02/2024 00:00",
                     "",
                     {},
                     2024,
                     2,
                     3,
                     {}},
        // Readings missing in chosen UTC hours: each window of each quantity loses the hours it
        // shares with them, counted from the window's own start.
        CoverageCase{"readings_missing_in_chosen_hours",
                     "30/01/2024 00:00|01/02/2024 00:00",
                     "01/02/2024 00:00|05/02/2024 00:00",
                     "",
                     blanking({{utc(2024, 2, 1, 19), utc(2024, 2, 1, 21), {kTemperature}},
                               {utc(2024, 2, 3, 0), utc(2024, 2, 3, 6), {kHumidity}},
                               {utc(2024, 2, 2, 12), utc(2024, 2, 2, 13), {kRain}},
                               {utc(2024, 2, 2, 3), utc(2024, 2, 2, 4), {kRain, kGust}},
                               {utc(2024, 2, 2, 23), utc(2024, 2, 3, 0), {}}}),
                     2024,
                     2,
                     3,
                     {{1, Quantity::TempMax, {13, 14}},
                      {2, Quantity::TempMin, {1, 2}},
                      {3, Quantity::Hum, {0, 1, 2, 3, 4, 5}},
                      {2, Quantity::Pluie, {6}},
                      {1, Quantity::Pluie, {21}},
                      {2, Quantity::Raf, {3}},
                      {2, Quantity::BarSea, {23}}}},
        // No record at all from 05 to 08 UTC of the 2nd: the 06 UTC limit record comes at
        // 08:00 and opens day 2's maximum there.
        CoverageCase{"records_gap_across_06UTC",
                     "30/01/2024 00:00|01/02/2024 00:00",
                     "01/02/2024 00:00|02/02/2024 06:00|02/02/2024 09:00|05/02/2024 00:00",
                     "",
                     {},
                     2024,
                     2,
                     3,
                     {{1, Quantity::TempMax, {23}},
                      {1, Quantity::Pluie, {23}},
                      {2, Quantity::TempMax, {0, 1}},
                      {2, Quantity::Pluie, {0, 1}},
                      {2, Quantity::TempMin, {11, 12, 13}},
                      {2, Quantity::Hum, {5, 6, 7}},
                      {2, Quantity::Raf, {5, 6, 7}},
                      {2, Quantity::BarSea, {5, 6, 7}}}},
        // Day 1's minimum starts at 18 UTC in the previous-month file: its hours there count,
        // the file's end (21 UTC) and missing readings show; the reference file's first hour
        // (00:00 legal, 23 UTC) is in the window too.
        CoverageCase{"previous_month_hand_over",
                     "30/01/2024 00:00|31/01/2024 22:00",
                     "01/02/2024 00:00|05/02/2024 00:00",
                     "",
                     blanking({{utc(2024, 1, 31, 18), utc(2024, 1, 31, 20), {kTemperature}}}),
                     2024,
                     2,
                     2,
                     {{1, Quantity::TempMin, {0, 1, 3, 4}}}},
        // The month's last day: the maximum and the rain run on into the next-month file, whose
        // hours count (here one without temperature); humidity, gust and pressure end with the
        // reference file at 23:55 legal, 22:55 UTC.
        CoverageCase{"next_month_hand_over",
                     "31/01/2024 00:00|01/02/2024 00:00",
                     "01/02/2024 00:00|01/03/2024 00:00",
                     "01/03/2024 00:00|01/03/2024 12:00",
                     blanking({{utc(2024, 3, 1, 2), utc(2024, 3, 1, 3), {kTemperature}}}),
                     2024,
                     2,
                     29,
                     {{29, Quantity::TempMax, {20}},
                      {29, Quantity::Hum, {23}},
                      {29, Quantity::Raf, {23}},
                      {29, Quantity::BarSea, {23}}}},
        // The walk takes every record of the last Sunday of March as summer time: its first two
        // legal hours, still winter time on the logger's clock, move one hour back in UTC, into
        // the Saturday, and 00 UTC of the Sunday holds no record. In summer the month's last
        // day ends at 21:55 UTC in the reference file.
        CoverageCase{"march_clock_change_and_summer_month_end",
                     "28/02/2024 00:00|01/03/2024 00:00",
                     "01/03/2024 00:00|01/04/2024 00:00",
                     "01/04/2024 00:00|01/04/2024 12:00",
                     {},
                     2024,
                     3,
                     31,
                     {{30, Quantity::TempMax, {18}},
                      {30, Quantity::Pluie, {18}},
                      {31, Quantity::TempMin, {6}},
                      {31, Quantity::Hum, {0, 22, 23}},
                      {31, Quantity::Raf, {0, 22, 23}},
                      {31, Quantity::BarSea, {0, 22, 23}}}},
        // The last Sunday of October counts as winter time from its first minute: its first
        // legal hour, still summer time on the logger's clock, moves one hour on, and 22 UTC of
        // the Saturday holds no record.
        CoverageCase{"october_clock_change",
                     "29/09/2024 00:00|01/10/2024 00:00",
                     "01/10/2024 00:00|30/10/2024 00:00",
                     "",
                     {},
                     2024,
                     10,
                     28,
                     {{26, Quantity::TempMax, {16}},
                      {26, Quantity::Pluie, {16}},
                      {26, Quantity::Hum, {22}},
                      {26, Quantity::Raf, {22}},
                      {26, Quantity::BarSea, {22}},
                      {27, Quantity::TempMin, {4}}}}),
    [](const auto& info) { return info.param.name; });

TEST(Coverage, AWalkNotAskedCountsNothingAndGivesTheSameExtremes) {
  const std::string previous = stretches("30/01/2024 00:00|01/02/2024 00:00");
  const std::string reference = stretches("01/02/2024 00:00|04/02/2024 00:00");
  const auto plain = walk(previous, reference, std::nullopt, 2, {2024, 2});
  const auto counted = walk(previous, reference, std::nullopt, 2, {2024, 2}, true);
  ASSERT_EQ(plain.days.size(), 2u);
  ASSERT_EQ(counted.days.size(), 2u);
  for (std::size_t d = 0; d < 2; ++d) {
    for (std::size_t n = 0; n < 3; ++n) {
      const DayJSet& a = plain.days[d].stations[n];
      const DayJSet& b = counted.days[d].stations[n];
      EXPECT_EQ(a.coverage, DayCoverage{});
      EXPECT_NE(b.coverage, DayCoverage{});
      EXPECT_EQ(a.TempMinJ, b.TempMinJ);
      EXPECT_EQ(a.TempMaxJ, b.TempMaxJ);
      EXPECT_EQ(a.HumMinJ, b.HumMinJ);
      EXPECT_EQ(a.RafMaxJ, b.RafMaxJ);
      EXPECT_EQ(a.PluieJour, b.PluieJour);
      EXPECT_EQ(a.BarSeaMaxJ, b.BarSeaMaxJ);
    }
  }
}

TEST(Coverage, ABadCellInAPhaseThatDoesNotReadItCoversNothingAndEndsNothing) {
  // Rain is read only at night; in the day its cell only counts towards the coverage.
  const Edit spoil_rain = [](std::int64_t at, std::vector<std::string>& cells) {
    if (at >= utc(2024, 2, 1, 12) && at < utc(2024, 2, 1, 13)) cells[kUp + kRain] = "wet";
  };
  const auto outcome = walk(stretches("30/01/2024 00:00|01/02/2024 00:00"),
                            stretches("01/02/2024 00:00|04/02/2024 00:00", spoil_rain),
                            std::nullopt, 1, {2024, 2}, true);
  ASSERT_EQ(outcome.days.size(), 1u);
  EXPECT_EQ(outcome.days[0].up().coverage.Pluie, kAllHours & ~(HourMask{1} << 6));
  EXPECT_EQ(outcome.days[0].down().coverage.Pluie, kAllHours);
}

// Outside the night the walk does not read the rain cell, and the counting looks at it until the
// hour is covered: a reading first in an hour's last record covers it, an hour without one is not
// covered. In the night every record's rain is read.
TEST(Coverage, OutsideTheNightAnHoursRainIsLookedForInEachOfItsRecords) {
  struct Case {
    std::int64_t hour;  // UTC, of the 1st or the 2nd of February
    int first_reading;  // minute of the hour's first rain reading, records every 5 minutes
    int index;          // the hour in day 1's rain window, 06 UTC of the 1st to 06 UTC of the 2nd
    bool covered;
  };
  for (const Case& c :
       {Case{utc(2024, 2, 1, 12), 20, 6, true}, Case{utc(2024, 2, 1, 12), 55, 6, true},
        Case{utc(2024, 2, 1, 12), 60, 6, false}, Case{utc(2024, 2, 2, 2), 55, 20, true}}) {
    const Edit rain_late = [&](std::int64_t at, std::vector<std::string>& cells) {
      if (at >= c.hour && at < c.hour + c.first_reading * 60) cells[kUp + kRain] = "----";
    };
    const auto outcome = walk(stretches("30/01/2024 00:00|01/02/2024 00:00"),
                              stretches("01/02/2024 00:00|04/02/2024 00:00", rain_late),
                              std::nullopt, 1, {2024, 2}, true);
    ASSERT_EQ(outcome.days.size(), 1u);
    const HourMask hour = HourMask{1} << c.index;
    EXPECT_EQ(outcome.days[0].up().coverage.Pluie, c.covered ? kAllHours : kAllHours & ~hour);
  }
}

// A record without a date and time, which the evening applies with the time before it, covers
// no hour, and the records of its hour after it are still counted.
TEST(Coverage, ARecordWithoutAStampCoversNoHourAndTheHoursNextRecordsCount) {
  const std::int64_t hour = utc(2024, 2, 1, 20);
  const Edit edit = [&](std::int64_t at, std::vector<std::string>& cells) {
    if (at == hour) cells[kUp + kHumidityOffset] = "----";
    if (at == hour + 300) cells[0].clear();
  };
  const auto outcome =
      walk(stretches("30/01/2024 00:00|01/02/2024 00:00"),
           stretches("01/02/2024 00:00|04/02/2024 00:00", edit), std::nullopt, 1, {2024, 2}, true);
  ASSERT_EQ(outcome.days.size(), 1u);
  EXPECT_EQ(outcome.days[0].up().coverage.Hum, kAllHours);
}

TEST(Coverage, TheHourOfARecordIsItsLegalStampTakenBackByTheDaysOffset) {
  struct Case {
    std::string cell;
    std::optional<std::int64_t> hour;
  };
  StampReader stamps;
  for (const Case& c : {
           Case{"01/02/2024 00:05", days_from_civil(2024, 2, 1) * 24 - 1},
           Case{"01/02/2024 13:59", days_from_civil(2024, 2, 1) * 24 + 12},
           Case{"15/07/2024 01:30", days_from_civil(2024, 7, 14) * 24 + 23},
           Case{"31/03/2024 00:10", days_from_civil(2024, 3, 30) * 24 + 22},
           Case{"27/10/2024 02:10", days_from_civil(2024, 10, 27) * 24 + 1},
           Case{"", std::nullopt},
           Case{"1x/02/2024 10:00", std::nullopt},
           Case{"01/13/2024 10:00", std::nullopt},
       }) {
    EXPECT_EQ(HourFinder::utc_hour(stamps.read(c.cell + ";1;2")), c.hour) << c.cell;
  }
}

}  // namespace
}  // namespace tavrolin::test
