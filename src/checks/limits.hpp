#pragma once

// The tests the readings go through and their limits: what each test is called, how bad a
// failure is, and the one table of default limits, each figure with where it comes from.

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

#include "export/station_table.hpp"

namespace tavrolin {

// How bad a failed test is; a reading flagged by several tests keeps the worst.
enum class Flag { None, Suspect, Error };

// Operator: a reading the operator rejected in the configuration file.
enum class QcTest {
  Range,
  Step,
  Spike,
  Persistence,
  Consistency,
  RainRise,
  RainFall,
  TimeOrder,
  Operator
};

inline constexpr std::size_t kQcTestCount = 9;

// "suspect", "error"; empty for None.
std::string_view flag_name(Flag flag);
// "range", "step", "spike", "persistence", "consistency", "rain_rise", "rain_fall",
// "time_order", "operator".
std::string_view test_name(QcTest test);
// "temperature", "humidity", "gust", "rain", "pressure".
std::string_view reading_name(Reading reading);
std::optional<Reading> reading_named(std::string_view name);
std::optional<QcTest> test_named(std::string_view name);

// The decimals a quantity's readings are given to: one for the temperature, the rain and the
// pressure, none for the humidity and the gust.
int reading_decimals(Reading reading);

inline constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// The limits of one quantity. kNoLimit (or -kNoLimit for a lower bound) stands for no figure.
struct QuantityLimits {
  // Range: a reading outside [minimum, maximum] is an error.
  double minimum = -kNoLimit;
  double maximum = kNoLimit;
  // Step between successive readings: above `step_1min` (between readings a minute or less
  // apart) suspect, above `step_1min_error` an error. The limit goes linearly to the hourly
  // figures over gaps of 1 to 60 minutes and stays there beyond; without an hourly figure the
  // one-minute figure holds. An error limit is never below the suspect limit of the same gap.
  double step_1min = kNoLimit;
  double step_1min_error = kNoLimit;
  double step_1h = kNoLimit;
  double step_1h_error = kNoLimit;
  // No step or spike test across a gap longer than this.
  double step_max_gap_minutes = 180;
  // Persistence: a window of at least `persistence_minutes` and `persistence_readings` readings,
  // each above `persistence_above` and below `persistence_below`, whose range stays below
  // `persistence_range` or that does not change at all, is suspect.
  // -kNoLimit: no persistence test; 0: only a window that does not change.
  double persistence_range = -kNoLimit;
  double persistence_minutes = 60;
  double persistence_readings = 4;
  double persistence_above = -kNoLimit;
  double persistence_below = kNoLimit;
  // Rain counter: a rise of more than this since the reading before, per minute, is an error.
  double rise_per_minute = kNoLimit;
};

// Which tests run; each can be switched off.
struct QcSwitches {
  std::array<bool, kQcTestCount> on{true, true, true, true, true, true, true, true, true};

  bool operator[](QcTest test) const { return on[static_cast<std::size_t>(test)]; }
};

inline constexpr std::size_t kReadingCount = 5;

// The limits of every quantity, by Reading.
struct QcLimits {
  std::array<QuantityLimits, kReadingCount> by_reading;

  QuantityLimits& operator[](Reading reading) {
    return by_reading[static_cast<std::size_t>(reading)];
  }
  const QuantityLimits& operator[](Reading reading) const {
    return by_reading[static_cast<std::size_t>(reading)];
  }
};

// The default limits, one row a quantity in the order of Reading, each figure from the guidance
// for automatic weather stations: WMO-No. 8 (Guide to Instruments and Methods of Observation),
// Volume III, chapter 1 (quality control of data from automatic weather stations: the range,
// step, persistence and consistency tests), and WMO-No. 488 (Guide to the Global Observing
// System), Appendix III.3, for the range and step figures. The gust's range is 75 m/s; a
// gust has no step or spike test, being the wind's own step. The README shows the same table.
inline constexpr QcLimits kDefaultLimits{{{
    // temperature, °C
    {.minimum = -80, .maximum = 60, .step_1min = 3, .step_1h = 4, .persistence_range = 0.1},
    // humidity, %: saturated air stays at 100 %, so persistence only below 95 %
    {.minimum = 0,
     .maximum = 100,
     .step_1min = 10,
     .step_1min_error = 15,
     .persistence_range = 1,
     .persistence_below = 95},
    // gust, km/h: a non-zero gust that does not change is stuck
    {.minimum = 0, .maximum = 270, .persistence_range = 0, .persistence_above = 0},
    // rain, mm: a counter that restarts at 06 UTC
    {.minimum = 0, .rise_per_minute = 40},
    // sea-level pressure, hPa
    {.minimum = 870,
     .maximum = 1100,
     .step_1min = 0.5,
     .step_1min_error = 2,
     .step_1h = 3,
     .persistence_range = 0.1},
}}};

// The step limits of a gap: what a step must exceed to be suspect and to be an error.
struct StepLimits {
  double suspect = kNoLimit;
  double error = kNoLimit;
};
StepLimits step_limits(const QuantityLimits& limits, double gap_minutes);

}  // namespace tavrolin
