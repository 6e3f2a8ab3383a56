/*
 * Names the tests, flags and readings, and works out the limits that depend on the gap between two
 * readings. The name and decimal tables are indexed by the enums' values, so their order must
 * follow the enums'. Everything here is a pure function of its arguments and the constant tables.
 */
#include "checks/limits.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavrolin {

namespace {

constexpr std::array<std::string_view, kReadingCount> kReadingNames = {"temperature", "humidity",
                                                                       "gust", "rain", "pressure"};

// In the order of QcTest: test_name() indexes it by the enum's value and test_named() turns a
// position back into a test.
constexpr std::array<std::string_view, kQcTestCount> kTestNames = {
    "range",     "step",       "spike",     "persistence", "consistency", "rain_rise",
    "rain_fall", "time_order", "duplicate", "neighbours",  "operator"};

// By Reading, as kReadingNames.
constexpr std::array<int, kReadingCount> kReadingDecimals = {1, 0, 0, 1, 1};

// The figure of a gap between the one-minute figure and the hourly one, or the one-minute figure
// where there is no hourly one.
double interpolated(double one_minute, double one_hour, double gap_minutes) {
  // An infinite hourly figure would make the interpolation infinite, so the one-minute figure
  // holds for every gap.
  if (std::isinf(one_hour) || gap_minutes <= 1) return one_minute;
  if (gap_minutes >= 60) return one_hour;
  // The line runs from minute 1 to minute 60, 59 minutes in all: from 3 to 4, a gap of 30.5
  // minutes gives 3 + 1 × 29.5 / 59 = 3.5.
  return one_minute + (one_hour - one_minute) * (gap_minutes - 1) / 59;
}

}  // namespace

std::string_view flag_name(Flag flag) {
  switch (flag) {
    case Flag::Suspect:
      return "suspect";
    case Flag::Error:
      return "error";
    case Flag::None:
      break;
  }
  return {};
}

std::string_view test_name(QcTest test) {
  return kTestNames[static_cast<std::size_t>(test)];
}

std::string_view reading_name(Reading reading) {
  return kReadingNames[static_cast<std::size_t>(reading)];
}

std::optional<Reading> reading_named(std::string_view name) {
  const auto* found = std::ranges::find(kReadingNames, name);
  if (found == kReadingNames.end()) return std::nullopt;
  return static_cast<Reading>(found - kReadingNames.begin());
}

std::optional<QcTest> test_named(std::string_view name) {
  const auto* found = std::ranges::find(kTestNames, name);
  if (found == kTestNames.end()) return std::nullopt;
  return static_cast<QcTest>(found - kTestNames.begin());
}

bool changes_values(QcTest test) {
  // Without a default case, a compiler that checks switches over enums can point out a new test
  // that is not placed here.
  switch (test) {
    case QcTest::Range:
    case QcTest::Step:
    case QcTest::Spike:
    case QcTest::RainRise:
    case QcTest::RainFall:
    case QcTest::Duplicate:
    case QcTest::Operator:
      return true;
    case QcTest::Persistence:
    case QcTest::Consistency:
    case QcTest::TimeOrder:
    case QcTest::Neighbours:
      break;
  }
  return false;
}

QcSwitches tests_needed(const QcSwitches& configured, ChecksRead read) {
  QcSwitches needed = configured;
  if (read == ChecksRead::Findings) return needed;
  for (std::size_t t = 0; t < kQcTestCount; ++t) {
    // Tests are only ever switched off here: one that the configuration has off stays off.
    needed.on[t] = needed.on[t] && changes_values(static_cast<QcTest>(t));
  }
  return needed;
}

double rise_limit(const QuantityLimits& limits, double gap_minutes) {
  // Gaps under a minute, zero or negative ones too, count as one minute, which also keeps pow()
  // off a negative base.
  const double minutes = std::max(1.0, gap_minutes);
  const double envelope = limits.rise_envelope_1h * std::pow(minutes / 60.0, 0.475);
  // With the default rain limits, one minute gives min(40, about 60) = 40 mm, and ten minutes
  // min(400, about 180) = 180 mm: the rate binds short gaps, the envelope longer ones.
  return std::min(limits.rise_per_minute * minutes, envelope);
}

int reading_decimals(Reading reading) {
  return kReadingDecimals[static_cast<std::size_t>(reading)];
}

StepLimits step_limits(const QuantityLimits& limits, double gap_minutes) {
  const double suspect = interpolated(limits.step_1min, limits.step_1h, gap_minutes);
  const double error = interpolated(limits.step_1min_error, limits.step_1h_error, gap_minutes);
  // Raises an error limit that falls below the suspect one: a suspect limit of 10 with an error
  // limit of 8 gives 10 for both, so a step beyond it is an error at once.
  return {suspect, std::max(error, suspect)};
}

}  // namespace tavrolin
