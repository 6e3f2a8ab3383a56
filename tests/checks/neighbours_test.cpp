#include "checks/neighbours.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/record_stamp.hpp"
#include "checks/reading_checks.hpp"
#include "export/record.hpp"
#include "export/station_table.hpp"
#include "samplegen/samplegen.hpp"
#include "support/export_text.hpp"

namespace tavrolin {
namespace {

// May 2024 from 18 UTC of the 30th of April, as the month's walk reads it, to the 1st of June.
const std::int32_t kFirstHour =
    static_cast<std::int32_t>(samplegen::seconds_from_civil({2024, 4, 30, 18, 0, 0}) / 3600);
constexpr std::int32_t kHours = 31 * 24 + 6;
const std::int32_t kTenthAtNoon =
    static_cast<std::int32_t>(samplegen::seconds_from_civil({2024, 5, 10, 12, 0, 0}) / 3600);

// Sensor noise of a few hundredths, the same for the same station and hour at every run.
double noise(int station, std::int64_t n) {
  std::uint64_t x =
      static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15U + static_cast<std::uint64_t>(station);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9U;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBU;
  x ^= x >> 31;
  return static_cast<double>(x % 1001) / 1000.0 * 0.1 - 0.05;
}

// A quantity's weather: a daily swing and a slower one of passing weather, each station its own
// small offset from the others.
struct Weather {
  double mean, daily, synoptic;
  std::vector<double> offsets;  // one a station
};

const Weather kTemperature{12, 6, 4, {0, 0.7, -0.4}};
const Weather kHumidity{70, 15, 8, {0, 3, -2}};
const Weather kPressure{1013, 0.8, 8, {0, 0.4, -0.3}};

double weather_at(const Weather& w, int station, double hour) {
  const double pi = std::acos(-1.0);
  return w.mean + w.daily * std::sin(2 * pi * hour / 24) +
         w.synoptic * std::sin(2 * pi * hour / (24 * 4.3)) + w.offsets[station];
}

// A fault: from `from` for `hours` hours, station `station` reads `shift` more.
struct Fault {
  int station = -1;
  double shift = 0.0;
  std::int32_t from = 0;
  std::int32_t hours = kHours;
};

std::vector<std::vector<HourMean>> hourly(const Weather& w, int stations, const Fault& fault) {
  std::vector<std::vector<HourMean>> out(stations);
  for (int s = 0; s < stations; ++s) {
    for (std::int32_t h = kFirstHour; h < kFirstHour + kHours; ++h) {
      double value = weather_at(w, s, h) + noise(s, h);
      if (s == fault.station && h >= fault.from && h < fault.from + fault.hours)
        value += fault.shift;
      out[s].push_back(hour_mean(h, value, 0));
    }
  }
  return out;
}

struct NeighbourCase {
  std::string name;
  const Weather* weather;
  double shift_limit;
  int stations;
  Fault fault;
  std::vector<int> flagged;  // the stations with one episode over the fault's hours
};

class Neighbours : public testing::TestWithParam<NeighbourCase> {};

TEST_P(Neighbours, OneEpisodeOverTheFaultOnTheStationThatDeparts) {
  const NeighbourCase& c = GetParam();
  const std::vector<std::vector<HourMean>> hours = hourly(*c.weather, c.stations, c.fault);
  std::vector<NeighbourSeries> group;
  for (const std::vector<HourMean>& station : hours) group.push_back({station, c.shift_limit, 6});
  std::vector<NeighbourEpisode> expected;
  for (const int s : c.flagged) {
    const auto first = static_cast<std::size_t>(c.fault.from - kFirstHour);
    const std::size_t end = std::min<std::size_t>(first + c.fault.hours, kHours);
    expected.push_back({static_cast<std::size_t>(s), first, end - 1});
  }
  EXPECT_EQ(neighbour_episodes(group), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Neighbours,
    testing::Values(
        NeighbourCase{"OrdinaryWeatherTwoStations", &kTemperature, 2, 2, {}, {}},
        NeighbourCase{"OrdinaryWeatherThreeStations", &kTemperature, 2, 3, {}, {}},
        NeighbourCase{
            "SensorFiveDegreesHighOfThree", &kTemperature, 2, 3, Fault{1, 5, kTenthAtNoon}, {1}},
        NeighbourCase{
            "SensorFiveDegreesHighOfTwo", &kTemperature, 2, 2, Fault{1, 5, kTenthAtNoon}, {0, 1}},
        NeighbourCase{"SensorFiveDegreesLowForSixHours",
                      &kTemperature,
                      2,
                      3,
                      Fault{2, -5, kTenthAtNoon, 6},
                      {2}},
        NeighbourCase{
            "FiveHoursAreNoEpisode", &kTemperature, 2, 3, Fault{2, -5, kTenthAtNoon, 5}, {}},
        NeighbourCase{"ShiftWithinTheLimit", &kTemperature, 2, 3, Fault{1, 1.5, kTenthAtNoon}, {}},
        NeighbourCase{"FromTheSecondDay", &kTemperature, 2, 3, Fault{0, 5, kFirstHour + 30}, {0}},
        NeighbourCase{
            "HumidityFifteenPercentHigh", &kHumidity, 10, 3, Fault{2, 15, kTenthAtNoon}, {2}},
        NeighbourCase{
            "PressureTwoHectopascalsLow", &kPressure, 1, 3, Fault{0, -2, kTenthAtNoon}, {0}}),
    [](const testing::TestParamInfo<NeighbourCase>& info) { return info.param.name; });

TEST(Neighbours, AStationAloneOrWithoutCommonHoursIsNeverCompared) {
  const std::vector<std::vector<HourMean>> hours =
      hourly(kTemperature, 2, Fault{1, 5, kTenthAtNoon});
  const std::vector<NeighbourSeries> alone = {{hours[1], 2, 6}};
  EXPECT_TRUE(neighbour_episodes(alone).empty());
  const std::vector<HourMean> early(hours[0].begin(), hours[0].begin() + 200);
  const std::vector<NeighbourSeries> apart = {{early, 2, 6},
                                              {{hours[1].begin() + 200, hours[1].end()}, 2, 6}};
  EXPECT_TRUE(neighbour_episodes(apart).empty());
}

// Through the checks: three ISS stations, one record every ten minutes from the 1st of May; from
// noon on the 10th the third station's temperature reads 5 °C high.
constexpr std::size_t kStationCells = 27;

StationTable three_iss() {
  std::vector<std::string> cells(1 + 3 * kStationCells);
  for (std::size_t s = 0; s < 3; ++s) {
    cells[1 + s * kStationCells] = "ISS 0" + std::to_string(s + 1);
    cells[2 + s * kStationCells] = std::string(1, static_cast<char>('A' + s));
  }
  return discover_stations(test::join_cells(cells));
}

// Station `s`'s temperature of record `i`, at `utc` seconds, as the record's text gives it.
std::string temperature_text(std::int64_t utc, int i, int s, bool faulty) {
  const double hour = static_cast<double>(utc) / 3600.0;
  // Noise of a few tenths, that no stretch of records holds a reading for an hour.
  double t = weather_at(kTemperature, s, hour) + 6 * noise(s, i);
  if (s == 2 && faulty) t += 5;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", t);
  return text;
}

std::string record_line(std::int64_t utc, int i, bool faulty) {
  std::vector<std::string> cells(1 + 3 * kStationCells, "----");
  cells[0] = test::legal_stamp_of(utc);
  for (int s = 0; s < 3; ++s) {
    cells[1 + static_cast<std::size_t>(s) * kStationCells + kTemperatureOffset] =
        temperature_text(utc, i, s, faulty);
  }
  return test::join_cells(cells);
}

const std::int64_t kStart = samplegen::seconds_from_civil({2024, 5, 1, 0, 0, 0});
const std::int64_t kNoon = samplegen::seconds_from_civil({2024, 5, 10, 12, 0, 0});

// Two weeks of records, `per_hour` an hour, station C reading 5 degrees more from the 10th at noon.
void check_two_weeks(ReadingChecks& checks, int per_hour) {
  Record record;
  StampReader stamps;
  for (int i = 0; i < 14 * 24 * per_hour; ++i) {
    const std::int64_t utc = kStart + std::int64_t{i} * (3600 / per_hour);
    const std::string line = record_line(utc, i, utc >= kNoon);
    record.assign(line);
    checks.check(record, stamps.read(record.DateHeure()), "Quarn_2024-05.txt", 8 + i);
  }
  checks.finish();
}

// Records every 10 minutes, and hourly ones, whose hours hold one reading each.
TEST(Neighbours, EachHourOfTheEpisodeOnceOnTheReadingsOfTheStationThatDeparts) {
  const StationTable stations = three_iss();
  for (const int per_hour : {6, 1}) {
    SCOPED_TRACE(per_hour);
    ReadingChecks checks(stations, {kDefaultLimits, kDefaultLimits, kDefaultLimits}, {});
    check_two_weeks(checks, per_hour);
    // From noon (the step's there, when the gap lets it see one), the first reading of each hour
    // up to the end and the last reading, each once, with its own value.
    const auto records = static_cast<std::uint64_t>(14 * 24 * per_hour);
    const auto first_faulty = static_cast<std::uint64_t>((kNoon - kStart) / (3600 / per_hour));
    std::vector<std::uint64_t> expected;
    for (std::uint64_t r = first_faulty; r < records; r += per_hour) expected.push_back(r);
    if (expected.back() != records - 1) expected.push_back(records - 1);
    std::vector<std::uint64_t> flagged;
    for (const QcFinding& f : checks.findings()) {
      flagged.push_back(f.record);
      if (f.test == QcTest::Step) {
        EXPECT_EQ(f.record, first_faulty);
        continue;
      }
      EXPECT_EQ(f.station, 2U);
      EXPECT_EQ(f.reading, Reading::Temperature);
      EXPECT_EQ(f.test, QcTest::Neighbours);
      EXPECT_EQ(f.flag, Flag::Suspect);
      EXPECT_EQ(f.limit, 2.0);
      const auto i = static_cast<int>(f.record);
      const std::string text =
          temperature_text(kStart + std::int64_t{i} * (3600 / per_hour), i, 2, true);
      double value = 0.0;
      std::from_chars(text.data(), text.data() + text.size(), value);
      EXPECT_EQ(f.value, value);
    }
    EXPECT_EQ(flagged, expected);
  }
  ReadingChecks checks(stations, {kDefaultLimits, kDefaultLimits, kDefaultLimits}, {});
  check_two_weeks(checks, 6);
  // A day's value of the station over the episode is suspect for it, whichever reading it is;
  // the day before, or another station's, is not.
  const std::int64_t eleventh = samplegen::seconds_from_civil({2024, 5, 11, 0, 0, 0}) / 60;
  const ReadingChecks::StretchFlag within =
      checks.stretch_within(2, Reading::Temperature, eleventh + 6 * 60, eleventh + 18 * 60);
  EXPECT_EQ(within.flag, Flag::Suspect);
  EXPECT_EQ(within.test, QcTest::Neighbours);
  EXPECT_EQ(
      checks.stretch_within(2, Reading::Temperature, eleventh - 36 * 60, eleventh - 24 * 60).flag,
      Flag::None);
  EXPECT_EQ(checks.stretch_within(0, Reading::Temperature, eleventh, eleventh + 24 * 60).flag,
            Flag::None);
  // Switched off, nothing but the step.
  QcSwitches without;
  without.on[static_cast<std::size_t>(QcTest::Neighbours)] = false;
  ReadingChecks off(stations, {kDefaultLimits, kDefaultLimits, kDefaultLimits}, without);
  check_two_weeks(off, 6);
  EXPECT_EQ(off.findings().size(), 1U);
}

// The hours of a series grow within the room the months' estimate counts for them, whatever
// their number, and never hold fewer than were added.
TEST(Neighbours, TheHoursOfASeriesGrowWithinTheirRoom) {
  for (const std::size_t count : {1U, 31U, 32U, 33U, 500U, 744U, 792U, 5000U}) {
    SCOPED_TRACE(count);
    std::vector<HourMean> hours;
    for (std::size_t h = 0; h < count; ++h) {
      make_room_for_an_hour(hours);
      hours.push_back(hour_mean(static_cast<std::int32_t>(h), 1.0, h));
    }
    EXPECT_EQ(hours.size(), count);
    EXPECT_LE(hours.capacity() * sizeof(HourMean), hour_means_bytes(count));
    // Doubling would leave up to as many again unused.
    EXPECT_LT(hours.capacity(), count + count / 2 + 32);
  }
}

// An hour's record is the walk's number of it, which a walk that fits in memory never takes
// past 32 bits; one past them is refused rather than cut.
TEST(Neighbours, AnHourRefusesARecordNumberItCannotHold) {
  EXPECT_EQ(hour_mean(5, 2.5, 0xffffffffULL).first_record, 0xffffffffU);
  EXPECT_THROW((void)hour_mean(5, 2.5, 0x100000000ULL), std::length_error);
}

}  // namespace
}  // namespace tavrolin
