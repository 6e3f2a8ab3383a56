#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "checks/reading_checks.hpp"
#include "export/record.hpp"
#include "export/station_table.hpp"
#include "samplegen/samplegen.hpp"
#include "support/export_text.hpp"

namespace tavrolin {
namespace {

// One ISS station at cell 1, its rain counter at cell 1 + kRainOffset.
constexpr std::size_t kIss = 1;
constexpr std::size_t kCells = kIss + kRainOffset + 2;

StationTable one_station() {
  std::vector<std::string> cells(kCells);
  cells[kIss] = "ISS 01";
  cells[kIss + 1] = "A";
  return discover_stations(test::join_cells(cells));
}

// A reading of the counter, `minute` minutes after 06 UTC of 12/03/2024 (rain day J), "----"
// for none.
struct CounterReading {
  int minute;
  std::string rain;
};

// Rain day J of the readings, since 01/01/1970.
const std::int64_t kDay = samplegen::seconds_from_civil({2024, 3, 12, 0, 0, 0}) / 86400;

struct Fault {
  std::size_t at;  // the reading's place in the sequence
  QcTest test;
};

struct CounterCase {
  std::string name;
  std::vector<CounterReading> readings;
  std::vector<Fault> faults;  // of day J, and the only findings
  bool followed = true;
  double rain = 0.0;  // the rain counted for day J, when followed
};

void PrintTo(const CounterCase& c, std::ostream* os) {
  *os << c.name;
}

struct Checked {
  std::vector<QcFinding> findings;
  std::optional<RainCounterDay> day_J;
  bool other_days = false;  // a day before or after J met a fault
};

Checked checked(const std::vector<CounterReading>& readings) {
  const StationTable stations = one_station();
  ReadingChecks checks(stations, {kDefaultLimits}, {});
  const std::int64_t six_utc = samplegen::seconds_from_civil({2024, 3, 12, 6, 0, 0});
  Record record;
  StampReader stamps;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    std::vector<std::string> cells(kCells, "----");
    cells[0] = test::legal_stamp_of(six_utc + std::int64_t{readings[i].minute} * 60);
    cells[kIss + kRainOffset] = readings[i].rain;
    const std::string line = test::join_cells(cells);
    record.assign(line);
    checks.check(record, stamps.read(record.DateHeure()), "Quarn_2024-03.txt", 8 + i);
  }
  checks.finish();
  Checked out{{checks.findings().begin(), checks.findings().end()}, {}, false};
  if (const RainCounterDay* day = checks.rain_counter_day(0, kDay)) out.day_J = *day;
  out.other_days = checks.rain_counter_day(0, kDay - 1) != nullptr ||
                   checks.rain_counter_day(0, kDay + 1) != nullptr;
  return out;
}

class RainCounter : public testing::TestWithParam<CounterCase> {};

TEST_P(RainCounter, DayRainAndFaults) {
  const CounterCase& c = GetParam();
  const Checked got = checked(c.readings);
  EXPECT_FALSE(got.other_days);
  ASSERT_EQ(got.findings.size(), c.faults.size());
  for (std::size_t k = 0; k < c.faults.size(); ++k) {
    const QcFinding& f = got.findings[k];
    EXPECT_EQ(f.record, c.faults[k].at) << k;
    EXPECT_EQ(test_name(f.test), test_name(c.faults[k].test)) << k;
    // A rise is an error of its reading alone; a fall only makes the reading suspect.
    EXPECT_EQ(f.flag, c.faults[k].test == QcTest::RainRise ? Flag::Error : Flag::Suspect) << k;
  }
  if (c.faults.empty()) {
    EXPECT_FALSE(got.day_J.has_value());
    return;
  }
  ASSERT_TRUE(got.day_J.has_value());
  const RainCounterDay& day = *got.day_J;
  ASSERT_EQ(day.faults.size(), c.faults.size());
  for (std::size_t k = 0; k < c.faults.size(); ++k) {
    EXPECT_EQ(day.faults[k].record, c.faults[k].at) << k;
  }
  EXPECT_EQ(day.followed(), c.followed);
  if (c.followed) {
    EXPECT_NEAR(day.counted, c.rain, 1e-9);
  }
}

// The day's last reading less the offset carried then is the rain counted: the report takes the
// day's rain so from the summary's reading.
TEST_P(RainCounter, LastReadingLessItsOffsetIsTheRainCounted) {
  const CounterCase& c = GetParam();
  const Checked got = checked(c.readings);
  if (!got.day_J || !c.followed) return;
  std::size_t last = c.readings.size() - 1;
  while (c.readings[last].rain == "----") --last;
  EXPECT_NEAR(std::stod(c.readings[last].rain) - got.day_J->offset_at(last), c.rain, 1e-9);
  EXPECT_EQ(got.day_J->offset_at(c.faults.front().at - 1), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RainCounter,
    testing::Values(
        CounterCase{"CleanDay", {{0, "0.0"}, {1, "0.2"}, {2, "0.4"}, {3, "0.4"}}, {}},
        // The rise of 300 mm is no rain; the readings after it rise from it as they should.
        CounterCase{"JumpOf300mm",
                    {{0, "0.0"}, {1, "1.0"}, {2, "301.2"}, {3, "301.4"}, {4, "311.8"}},
                    {{2, QcTest::RainRise}},
                    true,
                    11.6},
        CounterCase{"JumpThenReset",
                    {{0, "0.0"}, {1, "5.0"}, {2, "305.0"}, {3, "305.2"}, {4, "0.0"}, {5, "0.4"}},
                    {{2, QcTest::RainRise}, {4, QcTest::RainFall}},
                    true,
                    5.6},
        CounterCase{"ResetMidDay",
                    {{0, "0.0"}, {60, "7.6"}, {61, "7.8"}, {62, "0.0"}, {600, "5.6"}},
                    {{3, QcTest::RainFall}},
                    true,
                    13.4},
        // One reading rising and the next back where the counter stood: the offset ends there.
        CounterCase{"JumpUndone",
                    {{0, "0.0"}, {1, "1.0"}, {2, "301.0"}, {3, "1.2"}, {4, "1.4"}},
                    {{2, QcTest::RainRise}},
                    true,
                    1.4},
        // The logger's restart: the counter of day J-1 falls to zero as day J begins.
        CounterCase{"FallAt06Utc",
                    {{-2, "12.0"},
                     {-1, "12.2"},
                     {0, "0.0"},
                     {1, "0.2"},
                     {1438, "3.0"},
                     {1439, "3.2"},
                     {1440, "0.0"}},
                    {}},
        // The rain that fell in the minutes without a reading is lost with the jump.
        CounterCase{"JumpAcrossMissingReadings",
                    {{0, "0.0"},
                     {1, "2.0"},
                     {2, "----"},
                     {3, "----"},
                     {4, "302.4"},
                     {5, "----"},
                     {6, "302.6"}},
                    {{4, QcTest::RainRise}},
                    true,
                    2.2},
        CounterCase{
            "MoreFaultsThanFollowed",
            {{0, "0.0"}, {1, "300.0"}, {2, "600.0"}, {3, "900.0"}, {4, "1200.0"}, {5, "1200.2"}},
            {{1, QcTest::RainRise},
             {2, QcTest::RainRise},
             {3, QcTest::RainRise},
             {4, QcTest::RainRise}},
            false},
        // The day's one reading rose beyond the limit: nothing of the day was read soundly.
        CounterCase{"NoSoundReading", {{-1, "3.0"}, {0, "500.0"}}, {{1, QcTest::RainRise}}, false}),
    [](const testing::TestParamInfo<CounterCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavrolin
