#pragma once

#include <cstdint>

#include "samplegen/samplegen.hpp"

// The weather behind the generated readings. Every slow quantity is a smooth function of UTC time
// and the seed, so the same seed gives the same weather at any interval and with any gaps; only
// the small per-reading jitter depends on the order of the records.
namespace tavrolin::samplegen::detail {

// splitmix64: tiny, fast and the same on every platform and library version.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // Uniform in [-1, 1).
  double symmetric() { return 2.0 * uniform() - 1.0; }

 private:
  std::uint64_t state_;
};

std::uint64_t mix(std::uint64_t a, std::uint64_t b);

// The instant the rain gauge's daily total last restarted, at or before `utc_seconds`.
std::int64_t rain_day_start(std::int64_t utc_seconds);

// Value noise: random values at knots `span_seconds` apart, joined by a smoothstep. Remembers the
// current knot pair, so walking forwards in time costs a hash only at each new knot.
class SmoothNoise {
 public:
  SmoothNoise(std::uint64_t key, std::int64_t span_seconds) : key_(key), span_(span_seconds) {}
  // In [-1, 1].
  double at(std::int64_t utc_seconds);

 private:
  double knot_value(std::int64_t knot) const;

  std::uint64_t key_;
  std::int64_t span_;
  std::int64_t knot_ = 0;
  bool has_knot_ = false;
  double left_ = 0.0, right_ = 0.0;
};

// The weather shared by the whole site at one instant.
struct RegionalWeather {
  double season = 0.0;     // -1 mid-winter .. 1 mid-summer
  double mean_temp = 0.0;  // seasonal daily mean, degrees C
  double diurnal = 0.0;    // -1 before dawn .. 1 mid-afternoon
  double anomaly = 0.0;    // synoptic temperature departure, degrees C
  double wetness = 0.0;    // 0 dry .. 1 downpour
  double wind = 0.0;       // 0 calm .. 1 gale
  double wind_dir = 0.0;   // degrees
  double pressure = 0.0;   // sea-level pressure, hPa
};

class RegionalModel {
 public:
  explicit RegionalModel(std::uint64_t seed);
  RegionalWeather at(std::int64_t utc_seconds);

 private:
  SmoothNoise anomaly_, wet_spell_, showers_, wind_, wind_dir_, pressure_, pressure_fine_;
};

// What one station reads; fields unused by its kind stay zero.
struct Readings {
  double first = 0.0;   // ISS temperature, BAR sea-level pressure, AGR soil temperature, INT inside
  double second = 0.0;  // ISS humidity, BAR station pressure, AGR soil moisture, INT humidity
  double dew_point = 0.0, wind = 0.0, wind_dir = 0.0, gust = 0.0, rain = 0.0;
};

class StationModel {
 public:
  StationModel(Kind kind, std::uint64_t seed, int index);
  // `interval_seconds` is the time since the previous tick, over which rain falls.
  Readings at(std::int64_t utc_seconds, const RegionalWeather& w, int interval_seconds,
              SplitMix64& jitter);

 private:
  Readings iss(std::int64_t utc_seconds, const RegionalWeather& w, int interval_seconds,
               SplitMix64& jitter);

  Kind kind_;
  double temp_bias_, hum_bias_, exposure_, rain_factor_, pressure_bias_;
  double swing_phase_;  // of the swing within the hour, in hours
  SmoothNoise local_;
  std::int64_t rain_day_ = 0;
  double rain_total_ = 0.0;
};

}  // namespace tavrolin::samplegen::detail
