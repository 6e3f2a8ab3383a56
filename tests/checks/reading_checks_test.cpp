#include "checks/reading_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/record_stamp.hpp"
#include "export/record.hpp"
#include "export/station_table.hpp"
#include "samplegen/samplegen.hpp"
#include "support/export_text.hpp"

namespace tavrolin {
namespace {

using test::join_cells;
using test::legal_stamp_of;

// One ISS station at cell 1 and one BAR station at cell 28 (its pressure in the same cell).
constexpr std::size_t kIss = 1;
constexpr std::size_t kBar = 28;
constexpr std::size_t kCells = 30;
constexpr std::string_view kPath = "Quarn_2024-03.txt";
// Records are numbered from line 8 of their export, after the station line and six more.
constexpr std::uint64_t kFirstLine = 8;

StationTable two_stations() {
  std::vector<std::string> cells(kCells);
  cells[kIss] = "ISS 01";
  cells[kIss + 1] = "A";
  cells[kBar] = "BAR 01";
  cells[kBar + 1] = "B";
  return discover_stations(join_cells(cells));
}

// One reading of each quantity as the cells write them.
struct Cells {
  std::string stamp, temperature, humidity, gust, rain, pressure;
};

std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The weather of record i, one a minute from 05:00 UTC of 12/03/2024: slow swings that no test
// takes for a fault, and a rain counter that rises through its restart at 06 UTC.
Cells smooth(int i, int minutes_apart = 1) {
  const double t = i * minutes_apart;
  const std::int64_t utc =
      samplegen::seconds_from_civil({2024, 3, 12, 5, 0, 0}) + static_cast<std::int64_t>(t) * 60;
  const double rain_minutes = std::fmod(t + 24 * 60 - 60, 24 * 60);  // since 06 UTC
  return {legal_stamp_of(utc),
          decimal(8.0 + 2.0 * std::sin(t / 30.0)),
          decimal(std::round(60.0 + 10.0 * std::sin(t / 25.0))),
          decimal(20.0 + 8.0 * std::sin(t / 3.0)),
          decimal(0.2 * std::floor(rain_minutes / 10.0)),
          decimal(1013.0 + 1.5 * std::sin(t / 28.0))};
}

std::string line_of(const Cells& c) {
  std::vector<std::string> cells(kCells, "----");
  cells[0] = c.stamp;
  cells[kIss] = c.temperature;
  cells[kIss + 1] = c.humidity;
  cells[kIss + kGustOffset] = c.gust;
  cells[kIss + kRainOffset] = c.rain;
  cells[kBar] = c.pressure;
  return join_cells(cells);
}

using Plant = std::function<void(int i, Cells& cells)>;

std::vector<QcFinding> findings_of(const std::vector<Cells>& records,
                                   QcLimits limits = kDefaultLimits, QcSwitches tests = {}) {
  const StationTable stations = two_stations();
  ReadingChecks checks(stations, {limits, limits}, tests);
  Record record;
  StampReader stamps;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string line = line_of(records[i]);
    record.assign(line);
    checks.check(record, stamps.read(record.DateHeure()), kPath, kFirstLine + i);
  }
  checks.finish();
  EXPECT_EQ(checks.files().size(), 1U);
  return {checks.findings().begin(), checks.findings().end()};
}

std::vector<Cells> records(int count, const Plant& plant = {}, int minutes_apart = 1) {
  std::vector<Cells> out;
  for (int i = 0; i < count; ++i) {
    Cells cells = smooth(i, minutes_apart);
    if (plant) plant(i, cells);
    out.push_back(cells);
  }
  return out;
}

TEST(ReadingChecks, SmoothWeatherFlagsNothing) {
  EXPECT_TRUE(findings_of(records(600)).empty());
  EXPECT_TRUE(findings_of(records(200, {}, 10)).empty());
}

struct PlantedFault {
  std::string name;
  Plant plant;
  std::size_t station;
  Reading reading;
  QcTest test;
  Flag flag;
  int at;  // the record that must be flagged, the only one
};

class PlantedFaults : public testing::TestWithParam<PlantedFault> {};

TEST_P(PlantedFaults, FoundOnceWithItsLineTestAndFlag) {
  const PlantedFault& fault = GetParam();
  const std::vector<QcFinding> found = findings_of(records(300, fault.plant));
  ASSERT_EQ(found.size(), 1U);
  const QcFinding& f = found[0];
  EXPECT_EQ(f.record, static_cast<std::uint64_t>(fault.at));
  EXPECT_EQ(f.station, fault.station);
  if (fault.station != kNoStation) {
    EXPECT_EQ(f.reading, fault.reading);
  }
  EXPECT_EQ(test_name(f.test), test_name(fault.test));
  EXPECT_EQ(flag_name(f.flag), flag_name(fault.flag));
}

// Switched off, a test flags nothing, whatever the others make of the same fault; with every
// test off, nothing is flagged at all.
TEST_P(PlantedFaults, NotFoundOnceItsTestIsSwitchedOff) {
  const PlantedFault& fault = GetParam();
  QcSwitches without;
  without.on[static_cast<std::size_t>(fault.test)] = false;
  for (const QcFinding& f : findings_of(records(300, fault.plant), kDefaultLimits, without)) {
    EXPECT_NE(test_name(f.test), test_name(fault.test)) << f.record;
  }
  QcSwitches none;
  none.on.fill(false);
  EXPECT_TRUE(findings_of(records(300, fault.plant), kDefaultLimits, none).empty());
}

// Station 0 is the ISS, station 1 the BAR.
INSTANTIATE_TEST_SUITE_P(
    Table, PlantedFaults,
    testing::Values(
        PlantedFault{"TemperatureSpike",
                     [](int i, Cells& c) {
                       if (i == 100) c.temperature = decimal(std::stod(c.temperature) + 15);
                     },
                     0, Reading::Temperature, QcTest::Spike, Flag::Error, 100},
        PlantedFault{"HumiditySpike",
                     [](int i, Cells& c) {
                       if (i == 120) c.humidity = decimal(std::stod(c.humidity) - 30);
                     },
                     0, Reading::Humidity, QcTest::Spike, Flag::Error, 120},
        PlantedFault{"PressureSpike",
                     [](int i, Cells& c) {
                       if (i == 140) c.pressure = decimal(std::stod(c.pressure) + 5);
                     },
                     1, Reading::Pressure, QcTest::Spike, Flag::Error, 140},
        PlantedFault{"Gust400",
                     [](int i, Cells& c) {
                       if (i == 50) c.gust = "400.0";
                     },
                     0, Reading::Gust, QcTest::Range, Flag::Error, 50},
        PlantedFault{"Pressure1488",
                     [](int i, Cells& c) {
                       if (i == 60) c.pressure = "1488.0";
                     },
                     1, Reading::Pressure, QcTest::Range, Flag::Error, 60},
        PlantedFault{"Humidity1e5",
                     [](int i, Cells& c) {
                       if (i == 70) c.humidity = "1e5";
                     },
                     0, Reading::Humidity, QcTest::Range, Flag::Error, 70},
        PlantedFault{"Gust1e25",
                     [](int i, Cells& c) {
                       if (i == 80) c.gust = "10000000000000000000000000.0";
                     },
                     0, Reading::Gust, QcTest::Range, Flag::Error, 80},
        PlantedFault{"RainCounterGoingBack",
                     // From 200 on, 0.4 mm less than it was: one fall, then a counter
                     // that rises again.
                     [](int i, Cells& c) {
                       if (i >= 200) c.rain = decimal(std::stod(c.rain) - 0.4);
                     },
                     0, Reading::Rain, QcTest::RainFall, Flag::Suspect, 200},
        PlantedFault{"RainRiseTooFast",
                     [](int i, Cells& c) {
                       if (i == 210) c.rain = decimal(std::stod(c.rain) + 45);
                     },
                     0, Reading::Rain, QcTest::RainRise, Flag::Error, 210},
        PlantedFault{"RecordOutOfOrder",
                     [](int i, Cells& c) {
                       if (i == 150) c = smooth(120);
                     },
                     kNoStation, Reading::Temperature, QcTest::TimeOrder, Flag::Suspect, 150},
        PlantedFault{"RecordTwoHoursBack",
                     [](int i, Cells& c) {
                       if (i == 150) c = smooth(30);
                     },
                     kNoStation, Reading::Temperature, QcTest::TimeOrder, Flag::Suspect, 150},
        PlantedFault{"RecordWrittenTwice",
                     [](int i, Cells& c) {
                       if (i == 150) c = smooth(149);
                     },
                     kNoStation, Reading::Temperature, QcTest::Duplicate, Flag::Error, 150}),
    [](const testing::TestParamInfo<PlantedFault>& info) { return info.param.name; });

// A stuck sensor from record 100 to the last, 30 minutes past its window: it holds the reading
// it had at 100, and every reading of the stretch is flagged once, none of the others.
struct StuckSensor {
  std::string name;
  std::string Cells::*cell;
  std::size_t station;
  Reading reading;
};

std::vector<Cells> stuck_from_100(std::string Cells::*cell, int count) {
  const std::string held = smooth(100).*cell;
  return records(count, [&](int i, Cells& c) {
    if (i >= 100) c.*cell = held;
  });
}

class StuckSensors : public testing::TestWithParam<StuckSensor> {};

TEST_P(StuckSensors, EveryReadingOfTheWindowOnce) {
  const StuckSensor& stuck = GetParam();
  // The weather may have held the reading for a few minutes before the sensor stuck.
  std::size_t first = 100;
  while (smooth(static_cast<int>(first) - 1).*stuck.cell == smooth(100).*stuck.cell) --first;
  const auto window = static_cast<int>(kDefaultLimits[stuck.reading].persistence_minutes);
  const int count = 100 + window + 31;
  const std::vector<QcFinding> found = findings_of(stuck_from_100(stuck.cell, count));
  ASSERT_EQ(found.size(), count - first);
  for (std::size_t k = 0; k < found.size(); ++k) {
    EXPECT_EQ(found[k].record, first + k);
    EXPECT_EQ(found[k].station, stuck.station);
    EXPECT_EQ(found[k].reading, stuck.reading);
    EXPECT_EQ(found[k].test, QcTest::Persistence);
    EXPECT_EQ(found[k].flag, Flag::Suspect);
  }
  // The window is the shortest stretch: a minute less is none.
  EXPECT_EQ(findings_of(stuck_from_100(stuck.cell, 101 + window)).size(), 101 + window - first);
  EXPECT_TRUE(findings_of(stuck_from_100(stuck.cell, static_cast<int>(first) + window)).empty());
  // Without the persistence test, or with no persistence limit for its reading, a stuck sensor
  // is no fault.
  QcSwitches without;
  without.on[static_cast<std::size_t>(QcTest::Persistence)] = false;
  EXPECT_TRUE(findings_of(stuck_from_100(stuck.cell, count), kDefaultLimits, without).empty());
  QcLimits no_limit = kDefaultLimits;
  no_limit[stuck.reading].persistence_range = -kNoLimit;
  EXPECT_TRUE(findings_of(stuck_from_100(stuck.cell, count), no_limit).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StuckSensors,
    testing::Values(StuckSensor{"Humidity", &Cells::humidity, 0, Reading::Humidity},
                    StuckSensor{"Temperature", &Cells::temperature, 0, Reading::Temperature},
                    StuckSensor{"Gust", &Cells::gust, 0, Reading::Gust},
                    StuckSensor{"Pressure", &Cells::pressure, 1, Reading::Pressure}),
    [](const testing::TestParamInfo<StuckSensor>& info) { return info.param.name; });

TEST(ReadingChecks, HumidityStuckNearSaturationIsNoFault) {
  // Rising 1 % a minute from 50 % to the plateau, which it reaches at record plateau - 50.
  const auto plateau_at = [](int plateau) {
    return findings_of(
        records(300, [=](int i, Cells& c) { c.humidity = decimal(std::min(plateau, 50 + i)); }));
  };
  EXPECT_TRUE(plateau_at(97).empty());
  EXPECT_TRUE(plateau_at(95).empty());
  const std::vector<QcFinding> below = plateau_at(94);
  ASSERT_EQ(below.size(), 256U);
  EXPECT_EQ(below[0].record, 44U);
}

// Saturated air holds the temperature at the dew point, melting ice at 0 °C: a temperature
// unchanged for 5 hours is stuck only in neither.
TEST(ReadingChecks, SaturatedAirAndTheMeltingPlateauHoldTheTemperature) {
  const auto held = [](const char* temperature, const char* humidity) {
    std::vector<QcFinding> found = findings_of(records(300, [=](int, Cells& c) {
      c.temperature = temperature;
      c.humidity = humidity;
    }));
    std::erase_if(found, [](const QcFinding& f) { return f.reading != Reading::Temperature; });
    return found;
  };
  EXPECT_EQ(held("5.0", "90").size(), 300U);
  EXPECT_EQ(held("-0.6", "90").size(), 300U);
  EXPECT_TRUE(held("5.0", "95").empty());
  EXPECT_TRUE(held("0.0", "90").empty());
  EXPECT_TRUE(held("0.5", "90").empty());
  EXPECT_TRUE(held("-0.5", "90").empty());
}

TEST(ReadingChecks, AStillCalmIsNoStuckGust) {
  EXPECT_TRUE(findings_of(records(300, [](int i, Cells& c) {
                if (i >= 100) c.gust = "0.0";
              })).empty());
}

TEST(ReadingChecks, MissingCellsAreNeverFlagged) {
  const std::vector<QcFinding> found = findings_of(records(300, [](int i, Cells& c) {
    if (i % 2 == 0) c.temperature = "----";
    if (i == 151) c.temperature = decimal(std::stod(c.temperature) + 15);
  }));
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].record, 151U);
  EXPECT_EQ(found[0].test, QcTest::Spike);
}

TEST(StepLimits, GoFromTheMinuteToTheHourFigure) {
  const QuantityLimits& temperature = kDefaultLimits[Reading::Temperature];
  EXPECT_DOUBLE_EQ(step_limits(temperature, 0).suspect, 3.0);
  EXPECT_DOUBLE_EQ(step_limits(temperature, 1).suspect, 3.0);
  EXPECT_DOUBLE_EQ(step_limits(temperature, 30).suspect, 3.0 + 29.0 / 59.0);
  EXPECT_DOUBLE_EQ(step_limits(temperature, 60).suspect, 4.0);
  EXPECT_DOUBLE_EQ(step_limits(temperature, 150).suspect, 4.0);
  EXPECT_TRUE(std::isinf(step_limits(temperature, 30).error));
  // Without an hourly figure the minute's holds; the error limit never falls below the
  // suspect one.
  const QuantityLimits& humidity = kDefaultLimits[Reading::Humidity];
  EXPECT_DOUBLE_EQ(step_limits(humidity, 45).suspect, 10.0);
  EXPECT_DOUBLE_EQ(step_limits(humidity, 45).error, 15.0);
  const QuantityLimits low_error{.step_1min = 0.5, .step_1min_error = 2, .step_1h = 3};
  EXPECT_DOUBLE_EQ(step_limits(low_error, 60).suspect, 3.0);
  EXPECT_DOUBLE_EQ(step_limits(low_error, 60).error, 3.0);
}

// Two temperatures `gap` minutes apart, `change` degrees apart, after smooth weather; the other
// quantities change a little, as they would across such a gap.
std::vector<QcFinding> temperature_step(int gap, double change) {
  std::vector<Cells> out = records(40, {}, 1);
  Cells after = out.back();
  after.stamp = smooth(39 + gap).stamp;
  after.temperature = decimal(std::stod(after.temperature) + change);
  after.humidity = decimal(std::stod(after.humidity) + 2);
  after.pressure = decimal(std::stod(after.pressure) + 0.5);
  out.push_back(after);
  return findings_of(out);
}

TEST(ReadingChecks, StepAcrossAGap) {
  // At 30 minutes the limit is 3.49 °C.
  EXPECT_TRUE(temperature_step(30, 3.4).empty());
  const std::vector<QcFinding> at_30 = temperature_step(30, 3.6);
  ASSERT_EQ(at_30.size(), 1U);
  EXPECT_EQ(at_30[0].test, QcTest::Step);
  EXPECT_EQ(at_30[0].flag, Flag::Suspect);
  EXPECT_NEAR(at_30[0].limit, 3.49, 0.005);
  // Up to three hours the hourly figure holds; past them no step is tested.
  EXPECT_EQ(temperature_step(180, 10).size(), 1U);
  EXPECT_TRUE(temperature_step(181, 10).empty());
}

// A step of humidity at record 50, in dry weather or as the rain counter starts rising at the
// step (`rain_from` 50) or at the step after it (51): the onset of rain saturates the air.
std::vector<QcFinding> humidity_step(double change, int rain_from = 1000) {
  return findings_of(records(100, [=](int i, Cells& c) {
    if (i >= 50) c.humidity = decimal(std::stod(c.humidity) + change);
    c.rain = i >= rain_from ? decimal(0.2 * (i - rain_from + 1)) : "0.0";
  }));
}

TEST(ReadingChecks, StepOfHumidityIsAnErrorPastItsSecondFigure) {
  EXPECT_TRUE(humidity_step(9).empty());
  ASSERT_EQ(humidity_step(12).size(), 1U);
  EXPECT_EQ(humidity_step(12)[0].flag, Flag::Suspect);
  ASSERT_EQ(humidity_step(-20).size(), 1U);
  EXPECT_EQ(humidity_step(-20)[0].flag, Flag::Error);
  EXPECT_EQ(humidity_step(-20)[0].record, 50U);
}

TEST(ReadingChecks, HumidityRisingAtTheOnsetOfRainIsNoStep) {
  EXPECT_TRUE(humidity_step(30, 50).empty());
  EXPECT_TRUE(humidity_step(30, 51).empty());
  // Rain from two steps later is no onset of this one; a fall is none either.
  EXPECT_EQ(humidity_step(30, 52).size(), 1U);
  ASSERT_EQ(humidity_step(-20, 50).size(), 1U);
  EXPECT_EQ(humidity_step(-20, 50)[0].flag, Flag::Error);
}

// Only the tests that look at a station's other readings switched on: the readings they look at
// are still taken, though no test of their own is on.
QcSwitches only(std::initializer_list<QcTest> tests) {
  QcSwitches on;
  on.on.fill(false);
  for (const QcTest test : tests) on.on[static_cast<std::size_t>(test)] = true;
  return on;
}

TEST(ReadingChecks, AQuantityWhoseTestsAreOffStillLendsItsReadings) {
  const auto stuck_temperature = [](const char* humidity) {
    return findings_of(records(300,
                               [=](int, Cells& c) {
                                 c.temperature = "5.0";
                                 c.humidity = humidity;
                               }),
                       kDefaultLimits, only({QcTest::Persistence}))
        .size();
  };
  // Saturated air holds the temperature: the humidity's readings say when.
  EXPECT_EQ(stuck_temperature("90"), 600U);  // the humidity stuck as well
  EXPECT_EQ(stuck_temperature("95"), 0U);
  // The rain counter's, whose tests are off, tell the onset of rain.
  const std::vector<Cells> onset = records(100, [](int i, Cells& c) {
    if (i >= 50) c.humidity = decimal(std::stod(c.humidity) + 30);
    c.rain = i >= 50 ? decimal(0.2 * (i - 49)) : "0.0";
  });
  EXPECT_TRUE(findings_of(onset, kDefaultLimits, only({QcTest::Step, QcTest::Spike})).empty());
}

// The tests a caller who reads only the values needs find what every test finds of the errors
// and of the rain counter's faults, and run no other.
TEST(ReadingChecks, TheTestsThatChangeValuesFindTheirFindingsAlone) {
  const std::vector<Cells> cells = records(1400, [](int i, Cells& c) {
    if (i % 97 == 40) c.temperature = decimal(std::stod(c.temperature) + 15);  // spikes
    if (i == 700) c = smooth(690);                                             // out of order
    if (i == 500) c = smooth(499);                                             // written twice
    if (i >= 800 && i < 1180) c.pressure = "1013.0";                           // stuck
    if (i == 1100) c.gust = "400.0";
    if (i == 1150) c.rain = decimal(std::stod(c.rain) + 45);
    if (i >= 1300) c.rain = decimal(std::stod(c.rain) - 0.4);
  });
  std::vector<QcFinding> every = findings_of(cells);
  const std::vector<QcFinding> values =
      findings_of(cells, kDefaultLimits, tests_needed({}, ChecksRead::Values));
  for (const QcTest dropped : {QcTest::Persistence, QcTest::TimeOrder}) {
    EXPECT_TRUE(std::ranges::any_of(every, [&](const QcFinding& f) { return f.test == dropped; }))
        << test_name(dropped);
  }
  std::erase_if(every, [](const QcFinding& f) { return !changes_values(f.test); });
  for (const QcTest kept :
       {QcTest::Spike, QcTest::Range, QcTest::Duplicate, QcTest::RainRise, QcTest::RainFall}) {
    EXPECT_TRUE(std::ranges::any_of(every, [&](const QcFinding& f) { return f.test == kept; }))
        << test_name(kept);
  }
  ASSERT_EQ(values.size(), every.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(std::tie(values[i].record, values[i].station, values[i].reading, values[i].test,
                       values[i].flag, values[i].limit),
              std::tie(every[i].record, every[i].station, every[i].reading, every[i].test,
                       every[i].flag, every[i].limit))
        << i;
  }
  // Read for every finding, the configuration's own switches hold.
  const QcSwitches no_spike = only({QcTest::Range, QcTest::Step});
  EXPECT_EQ(tests_needed(no_spike, ChecksRead::Findings).on, no_spike.on);
  EXPECT_EQ(tests_needed(no_spike, ChecksRead::Values).on, no_spike.on);
}

// 27/10/2024 is the last Sunday of October: the logger stamps 02:00-02:59 twice.
std::vector<Cells> around_autumn_change(const std::vector<std::string>& stamps) {
  std::vector<Cells> out;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    Cells cells = smooth(static_cast<int>(i));
    cells.stamp = stamps[i];
    out.push_back(cells);
  }
  return out;
}

TEST(ReadingChecks, TheAutumnRepeatedHourIsInOrder) {
  EXPECT_TRUE(
      findings_of(around_autumn_change({"27/10/2024 02:50", "27/10/2024 02:59", "27/10/2024 02:00",
                                        "27/10/2024 02:10", "27/10/2024 03:00"}))
          .empty());
  // The hour stamped twice, a minute apart, is no duplicate; a stamp repeated in its second
  // pass is.
  std::vector<std::string> twice;
  for (int pass = 0; pass < 2; ++pass) {
    for (int minute = 0; minute < 60; ++minute) {
      twice.push_back("27/10/2024 02:" + std::string(minute < 10 ? "0" : "") +
                      std::to_string(minute));
    }
  }
  twice.emplace_back("27/10/2024 03:00");
  std::vector<Cells> hour_twice = around_autumn_change(twice);
  for (Cells& cells : hour_twice) cells.rain = "0.0";  // the fixture's counter restarts at 60
  EXPECT_TRUE(findings_of(hour_twice).empty());
  const std::vector<QcFinding> again = findings_of(
      around_autumn_change({"27/10/2024 02:50", "27/10/2024 02:00", "27/10/2024 02:00"}));
  ASSERT_EQ(again.size(), 1U);
  EXPECT_EQ(again[0].record, 2U);
  EXPECT_EQ(again[0].test, QcTest::Duplicate);
  // Once a night, and only in that hour and on that day.
  for (const auto& stamps : std::vector<std::vector<std::string>>{
           {"27/10/2024 02:50", "27/10/2024 02:00", "27/10/2024 02:40", "27/10/2024 02:05"},
           {"27/10/2024 03:50", "27/10/2024 03:00"},
           {"20/10/2024 02:50", "20/10/2024 02:00"}}) {
    const std::vector<QcFinding> found = findings_of(around_autumn_change(stamps));
    ASSERT_EQ(found.size(), 1U) << stamps[0];
    EXPECT_EQ(found[0].test, QcTest::TimeOrder);
    EXPECT_EQ(found[0].record, stamps.size() - 1);
  }
}

// Records 0 to 199 with the block `from` to `to` written again after record `to`.
std::vector<Cells> written_again(int from, int to) {
  std::vector<Cells> out = records(200);
  std::vector<Cells> block(out.begin() + from, out.begin() + to + 1);
  out.insert(out.begin() + to + 1, block.begin(), block.end());
  return out;
}

TEST(ReadingChecks, EveryRecordOfABlockGoingBackIsFlaggedUntilTheStampsPassTheLatest) {
  // Ten records replayed: each one, the last (stamped as the latest) too, and none after.
  std::vector<QcFinding> found = findings_of(written_again(150, 159));
  ASSERT_EQ(found.size(), 10U);
  for (std::size_t k = 0; k < found.size(); ++k) {
    EXPECT_EQ(found[k].record, 160 + k);
    EXPECT_EQ(found[k].station, kNoStation);
    EXPECT_EQ(found[k].test, QcTest::TimeOrder);
    EXPECT_EQ(found[k].flag, Flag::Suspect);
    EXPECT_EQ(found[k].before, 159U);
  }
  // One record written three times, the last time with another temperature: twice a duplicate
  // of the first, whose readings are no readings of their own, and no spike either.
  std::vector<Cells> thrice = records(200);
  thrice.insert(thrice.begin() + 101, 2, thrice[100]);
  thrice[102].temperature = decimal(std::stod(thrice[102].temperature) + 15);
  found = findings_of(thrice);
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(found[0].record, 101U);
  EXPECT_EQ(found[1].record, 102U);
  EXPECT_EQ(found[1].test, QcTest::Duplicate);
  EXPECT_EQ(found[1].before, 100U);
}

TEST(ReadingChecks, ConsistencyOfTheDaysExtremes) {
  ReadingChecks checks(two_stations(), {kDefaultLimits, kDefaultLimits}, {});
  checks.check_day(0, 5.0, 3, 12.0, 7);
  checks.check_day(0, 12.5, 9, 12.0, 4);
  checks.check_day(0, NAN, 9, 12.0, 4);
  checks.finish();
  ASSERT_EQ(checks.findings().size(), 2U);
  EXPECT_EQ(checks.findings()[0].record, 4U);
  EXPECT_EQ(checks.findings()[0].limit, 12.5);
  EXPECT_EQ(checks.findings()[1].record, 9U);
  EXPECT_EQ(checks.flag_of(9, 0, Reading::Temperature), Flag::Suspect);
  EXPECT_EQ(checks.flag_of(9, 0, Reading::Humidity), Flag::None);
}

TEST(ReadingChecks, AReadingFailingSeveralTestsIsFlaggedOnceAtItsWorst) {
  // Stuck, then one reading of 1e5 inside the stretch: range error, not persistence.
  std::vector<Cells> stuck = stuck_from_100(&Cells::humidity, 311);
  stuck[250].humidity = "1e5";
  const std::vector<QcFinding> found = findings_of(stuck);
  ASSERT_EQ(found.size(), 211U);
  EXPECT_EQ(found[150].record, 250U);
  EXPECT_EQ(found[150].test, QcTest::Range);
  EXPECT_EQ(found[150].flag, Flag::Error);
}

TEST(ReadingChecks, TestsSwitchedOffAndLimitsLowered) {
  const std::vector<Cells> spike = records(300, [](int i, Cells& c) {
    if (i == 100) c.temperature = decimal(std::stod(c.temperature) + 15);
  });
  QcSwitches no_spike;
  no_spike.on[static_cast<std::size_t>(QcTest::Spike)] = false;
  // Without the spike test, its two steps are flagged.
  EXPECT_EQ(findings_of(spike, kDefaultLimits, no_spike).size(), 2U);
  QcLimits lowered = kDefaultLimits;
  lowered[Reading::Temperature].step_1min = 0.05;
  EXPECT_GT(findings_of(records(300), lowered).size(), 100U);
}

// Faults over several batches of records, and days closed between them, at a batch's edge too:
// the extremes of a day name records that other tests flag as well.
struct ManyBatches {
  std::vector<Cells> cells = records(1400, [](int i, Cells& c) {
    if (i % 97 == 40) c.temperature = decimal(std::stod(c.temperature) + 15);  // spikes
    if (i == 700) c = smooth(690);                                             // out of order
    if (i >= 800 && i < 1180) c.pressure = "1013.0";                           // stuck
    if (i == 1100) c.gust = "400.0";
    if (i >= 1200) c.temperature = "9.0";  // stuck, over a spike
  });
  struct Day {
    int after;  // records checked before it
    std::uint64_t min_record, max_record;
  };
  std::vector<Day> days = {{256, 40, 150}, {512, 300, 137}, {1230, 1210, 1250}, {1399, 950, 1100}};
};

void check_many_batches(ReadingChecks& checks, const ManyBatches& many) {
  Record record;
  StampReader stamps;
  auto day = many.days.begin();
  for (std::size_t i = 0; i < many.cells.size(); ++i) {
    for (; day != many.days.end() && day->after == static_cast<int>(i); ++day) {
      checks.check_day(0, 12.5, day->min_record, 12.0, day->max_record);
    }
    const std::string line = line_of(many.cells[i]);
    record.assign(line);
    EXPECT_EQ(checks.check(record, stamps.read(record.DateHeure()), kPath, kFirstLine + i), i);
  }
}

std::vector<QcFinding> findings_over_many_batches(CheckThreads threads) {
  const ManyBatches many;
  ReadingChecks checks(two_stations(), {kDefaultLimits, kDefaultLimits}, {}, std::move(threads));
  check_many_batches(checks, many);
  checks.finish();
  EXPECT_EQ(checks.records_checked(), many.cells.size());
  EXPECT_EQ(checks.flag_of(1100, 0, Reading::Gust), Flag::Error);
  return {checks.findings().begin(), checks.findings().end()};
}

bool same_finding(const QcFinding& a, const QcFinding& b) {
  return std::tie(a.record, a.station, a.reading, a.value, a.test, a.limit, a.flag, a.before) ==
         std::tie(b.record, b.station, b.reading, b.value, b.test, b.limit, b.flag, b.before);
}

TEST(ReadingChecks, EveryShareOfTheTestsAmongThreadsFindsWhatTheCallersThreadFinds) {
  const std::vector<QcFinding> callers = findings_over_many_batches(CheckThreads{0});
  // 12 spikes (three more lie under the stuck temperature), and the days' extremes but for the two
  // spikes among them, whose errors stand. The stuck readings of a day's extremes were found by the
  // day's test first, and keep it.
  const auto count = [&](QcTest test) {
    return std::ranges::count(callers, test, &QcFinding::test);
  };
  EXPECT_EQ(count(QcTest::Spike), 12);
  EXPECT_EQ(count(QcTest::Consistency), 6);
  const auto stuck_extreme = std::ranges::find_if(callers, [](const QcFinding& f) {
    return f.record == 1210 && f.reading == Reading::Temperature;
  });
  ASSERT_NE(stuck_extreme, callers.end());
  EXPECT_EQ(stuck_extreme->test, QcTest::Consistency);
  // One thread, the station's temperature apart from its other readings, one slot a thread, and
  // more threads than slots.
  for (const unsigned threads : {1U, 2U, 3U, 5U, 8U}) {
    const std::vector<QcFinding> own = findings_over_many_batches(CheckThreads{threads});
    EXPECT_TRUE(std::ranges::equal(callers, own, same_finding)) << threads << " threads";
  }
}

// A walk that ends before its first record still hands its days over, in a batch of no readings.
TEST(ReadingChecks, ADayWithoutRecordsFindsNothingOnAnyThread) {
  for (const unsigned threads : {0U, 3U}) {
    ReadingChecks checks(two_stations(), {kDefaultLimits, kDefaultLimits}, {},
                         CheckThreads{threads});
    checks.check_day(0, 10.0, 0, 12.0, 0);
    checks.finish();
    EXPECT_EQ(checks.records_checked(), 0U) << threads << " threads";
    EXPECT_TRUE(checks.findings().empty()) << threads << " threads";
  }
}

TEST(ReadingChecks, LeftUnfinishedAfterAFailedWalkItsThreadEnds) {
  ReadingChecks checks(two_stations(), {kDefaultLimits, kDefaultLimits}, {}, CheckThreads{3});
  check_many_batches(checks, ManyBatches{});
}

TEST(IsoDateTime, LegalStampWithItsOffset) {
  RecordPlace place;
  EXPECT_EQ(iso_date_time(place), "");
  place.legal_minutes = samplegen::seconds_from_civil({2024, 7, 14, 14, 5, 0}) / 60;
  place.offset = 2;
  EXPECT_EQ(iso_date_time(place), "2024-07-14T14:05+02:00");
  place.legal_minutes = samplegen::seconds_from_civil({1969, 12, 31, 23, 59, 0}) / 60;
  place.offset = 1;
  EXPECT_EQ(iso_date_time(place), "1969-12-31T23:59+01:00");
}

}  // namespace
}  // namespace tavrolin
