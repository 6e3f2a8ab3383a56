#pragma once

// The tests the readings go through and their limits: what each test is called, how bad a
// failure is, and the one table of default limits, each figure with where it comes from.

#include <array>
#include <cmath>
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
  Duplicate,
  Neighbours,
  Operator
};

inline constexpr std::size_t kQcTestCount = 11;

// "suspect", "error"; empty for None.
std::string_view flag_name(Flag flag);
// "range", "step", "spike", "persistence", "consistency", "rain_rise", "rain_fall",
// "time_order", "duplicate", "neighbours", "operator".
std::string_view test_name(QcTest test);
// "temperature", "humidity", "gust", "rain", "pressure".
std::string_view reading_name(Reading reading);
std::optional<Reading> reading_named(std::string_view name);
std::optional<QcTest> test_named(std::string_view name);

// The decimals a quantity's readings are given to: one for the temperature, the rain and the
// pressure, none for the humidity and the gust.
int reading_decimals(Reading reading);

inline constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// Readings have one decimal: a change of 0.1 read as 0.09999999 is still 0.1.
inline constexpr double kRoundingTolerance = 1e-9;

// Whether a change goes beyond a limit, past the last decimal's rounding. Inline: the step and
// spike tests ask it several times a reading.
inline bool exceeds(double change, double limit) {
  return std::abs(change) > limit + kRoundingTolerance;
}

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
  // A rise while the station's rain counter rises, over the step's gap or the next one, is
  // suspect and an error alike above this; 0: the usual step limits.
  double step_in_rain = 0;
  // Persistence: a window of at least `persistence_minutes` and `persistence_readings` readings,
  // each above `persistence_above` and below `persistence_below`, whose range stays below
  // `persistence_range` or that does not change at all, is suspect. Readings of the plateau
  // [plateau_from, plateau_to], and readings taken while the station's humidity is at or above
  // `persistence_saturated`, break the window.
  // -kNoLimit: no persistence test; 0: only a window that does not change.
  double persistence_range = -kNoLimit;
  double persistence_minutes = 60;
  double persistence_readings = 4;
  double persistence_above = -kNoLimit;
  double persistence_below = kNoLimit;
  double plateau_from = kNoLimit;
  double plateau_to = -kNoLimit;
  double persistence_saturated = kNoLimit;
  // Rain counter: a rise of more than this since the reading before, per minute, is an error;
  // over a longer gap, also a rise above the envelope of the world's greatest point rainfalls,
  // `rise_envelope_1h` × D^0.475 for D hours, whichever is lower (rise_limit).
  double rise_per_minute = kNoLimit;
  double rise_envelope_1h = kNoLimit;
  // Neighbours: the hourly difference from another station of the export departing from its
  // usual value by more than `neighbours_shift` for at least `neighbours_hours` hours running is
  // suspect. kNoLimit: the quantity is not compared.
  double neighbours_shift = kNoLimit;
  double neighbours_hours = 6;
};

// Which tests run; each can be switched off.
struct QcSwitches {
  std::array<bool, kQcTestCount> on = [] {
    std::array<bool, kQcTestCount> all{};
    all.fill(true);
    return all;
  }();

  bool operator[](QcTest test) const { return on[static_cast<std::size_t>(test)]; }
};

// What the caller of a month's checks reads of them, which decides the tests worth running.
enum class ChecksRead {
  // Every finding: the month's page and tables, the year's figures, the archive.
  Findings,
  // Only what changes the month's values (changes_values): the records and the station's
  // averages read their days and figures alone.
  Values,
};

// Whether a test's findings can change a month's values: its errors leave their readings out of
// the days, and the rain counter's faults, suspect ones too, set the day's rain anew. The other
// tests' findings are suspect only, about a whole record, or both.
bool changes_values(QcTest test);

// The tests of `configured` that a caller who reads `read` of them needs run.
QcSwitches tests_needed(const QcSwitches& configured, ChecksRead read);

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

// Saturated air: fog, rain and dew hold the humidity at 95-100 % and the temperature at the dew
// point, both steady for hours.
inline constexpr double kSaturatedHumidity = 95;

// The default limits, one row a quantity in the order of Reading, each figure from the guidance
// for automatic weather stations: WMO-No. 8 (Guide to Instruments and Methods of Observation),
// Volume III, chapter 1 (quality control of data from automatic weather stations: the range,
// step, persistence and consistency tests), and WMO-No. 488 (Guide to the Global Observing
// System), Appendix III.3, for the range and step figures. The gust's range is 75 m/s; a
// gust has no step or spike test, being the wind's own step. The neighbours' shifts are this
// program's own figures: well past what the hourly means of two sound sensors of one site drift
// apart by over a few days, and below the usual sensor faults (a sensor replaced by one that
// reads 5 °C high, a humidity sensor 15 % off, a barometer 2 hPa off); gusts, which differ from
// one mast to the next, and rain counters are not compared. The README shows the same table.
//
// Persistence: the guide's figures are the least change of instantaneous values over an hour of
// one-minute readings. The logger writes its readings rounded to 0.1 °C, 1 % and 0.1 hPa, so a
// change of one figure shows only once the value crosses a rounding edge, which a steady night
// or a settled high can take hours to do: the figure stands for "unchanged at the resolution",
// and the window is 3 hours (pressure, whose tide alone moves it by a hectopascal in 6 hours:
// 6 hours) and 24 readings: records 10 minutes apart, which give the sensor's noise a tenth of
// the chances to show a change that one-minute ones give in the same hours, are judged over 4
// hours, hourly ones over a day. A sensor stuck through 6 hours of a day is found; a flat hour,
// or three, of a steady night is not.
inline constexpr QcLimits kDefaultLimits{{{
    // temperature, °C: melting ice holds a wet sensor at 0 °C, saturated air at the dew point
    {.minimum = -80,
     .maximum = 60,
     .step_1min = 3,
     .step_1h = 4,
     .persistence_range = 0.1,
     .persistence_minutes = 180,
     .persistence_readings = 24,
     .plateau_from = -0.5,
     .plateau_to = 0.5,
     .persistence_saturated = kSaturatedHumidity,
     .neighbours_shift = 2},
    // humidity, %: a hygrometer reads 0 % only when it has failed (the driest air measured in a
    // screen, in hot deserts, holds about 1 %); saturated air stays at 95-100 %, so persistence
    // only below that; the onset of rain saturates dry air within minutes (a downburst takes it
    // from 35 to 99 % in ten), so a rise with rain is bounded by the range alone
    {.minimum = 1,
     .maximum = 100,
     .step_1min = 10,
     .step_1min_error = 15,
     .step_in_rain = 100,
     .persistence_range = 1,
     .persistence_minutes = 180,
     .persistence_readings = 24,
     .persistence_below = kSaturatedHumidity,
     .neighbours_shift = 10},
    // gust, km/h: a non-zero gust that does not change is stuck; a gust of 0 is a calm
    {.minimum = 0,
     .maximum = 270,
     .persistence_range = 0,
     .persistence_minutes = 180,
     .persistence_readings = 24,
     .persistence_above = 0},
    // rain, mm: a counter that restarts at 06 UTC, unchanged through every dry hour
    // (40 mm a minute is above the greatest minute of rain measured, 38 mm; 422 mm × D^0.475 is
    // the envelope of the greatest falls measured for durations of minutes to days, as WMO-No.
    // 1045, the Manual on Estimation of Probable Maximum Precipitation, gives it: 180 mm in 10
    // minutes, 422 mm in an hour)
    {.minimum = 0, .rise_per_minute = 40, .rise_envelope_1h = 422},
    // sea-level pressure, hPa: the hourly error figure is the largest change of an hour that
    // squall lines bring (a jump of 3 hPa in 10 minutes is suspect, not an error)
    {.minimum = 870,
     .maximum = 1100,
     .step_1min = 0.5,
     .step_1min_error = 2,
     .step_1h = 3,
     .step_1h_error = 10,
     .persistence_range = 0.1,
     .persistence_minutes = 360,
     .persistence_readings = 12,
     .neighbours_shift = 1},
}}};

// The step limits of a gap: what a step must exceed to be suspect and to be an error.
struct StepLimits {
  double suspect = kNoLimit;
  double error = kNoLimit;
};
StepLimits step_limits(const QuantityLimits& limits, double gap_minutes);

// The most a rain counter may rise over a gap of `gap_minutes` (one minute at least).
double rise_limit(const QuantityLimits& limits, double gap_minutes);

}  // namespace tavrolin
