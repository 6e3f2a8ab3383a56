#include "samplegen/weather.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrolin::samplegen::detail {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;
// 15 January 2000, the usual coldest time of the year, in days since 1970.
constexpr double kMidWinterDay = 10971.0;
constexpr double kTropicalYearDays = 365.2422;
// A tipping-bucket gauge counts rain in steps of 0.2 mm.
constexpr double kBucketMm = 0.2;
// The gauge's daily total restarts at 06 UTC, the end of the climatological rain day.
constexpr std::int64_t kRainDayStart = 6 * kHour;

// Keys that set the regional noise streams apart.
enum Stream : std::uint64_t {
  kAnomaly = 1,
  kWetSpell,
  kShowers,
  kWind,
  kWindDir,
  kPressure,
  kPressureFine
};

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

double hour_of_day(std::int64_t utc_seconds) {
  return static_cast<double>(utc_seconds - floor_div(utc_seconds, kDay) * kDay) / kHour;
}

double unit(double noise) {
  return 0.5 * (noise + 1.0);
}

}  // namespace

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  SplitMix64 g(a ^ (b * 0xD1B54A32D192ED03ULL));
  g.next();
  return g.next();
}

std::int64_t rain_day_start(std::int64_t utc_seconds) {
  return floor_div(utc_seconds - kRainDayStart, kDay) * kDay + kRainDayStart;
}

double SmoothNoise::knot_value(std::int64_t knot) const {
  SplitMix64 g(mix(key_, static_cast<std::uint64_t>(knot)));
  return g.symmetric();
}

double SmoothNoise::at(std::int64_t utc_seconds) {
  const std::int64_t knot = floor_div(utc_seconds, span_);
  if (!has_knot_ || knot != knot_) {
    if (has_knot_ && knot == knot_ + 1) {
      left_ = right_;
    } else {
      left_ = knot_value(knot);
    }
    right_ = knot_value(knot + 1);
    knot_ = knot;
    has_knot_ = true;
  }
  const double f = static_cast<double>(utc_seconds - knot * span_) / static_cast<double>(span_);
  const double s = f * f * (3.0 - 2.0 * f);
  return left_ + (right_ - left_) * s;
}

RegionalModel::RegionalModel(std::uint64_t seed)
    : anomaly_(mix(seed, kAnomaly), 30 * kHour),
      wet_spell_(mix(seed, kWetSpell), 60 * kHour),
      showers_(mix(seed, kShowers), 4 * kHour),
      wind_(mix(seed, kWind), 7 * kHour),
      wind_dir_(mix(seed, kWindDir), 11 * kHour),
      pressure_(mix(seed, kPressure), 40 * kHour),
      pressure_fine_(mix(seed, kPressureFine), 6 * kHour) {}

RegionalWeather RegionalModel::at(std::int64_t utc_seconds) {
  RegionalWeather w;
  const double days = static_cast<double>(utc_seconds) / kDay;
  w.season = -std::cos(kTwoPi * (days - kMidWinterDay) / kTropicalYearDays);
  w.mean_temp = 11.5 + 8.5 * w.season;
  // Warmest around 13 UTC, coldest just before dawn.
  w.diurnal = std::cos(kTwoPi * (hour_of_day(utc_seconds) - 13.0) / 24.0);
  w.anomaly = 4.5 * anomaly_.at(utc_seconds);
  // Dry spells of a few days between wet ones; within a wet spell, showers where the noise peaks.
  const double spell = std::clamp((unit(wet_spell_.at(utc_seconds)) - 0.35) / 0.35, 0.0, 1.0);
  w.wetness = spell * std::clamp((unit(showers_.at(utc_seconds)) - 0.4) / 0.6, 0.0, 1.0);
  const double breeze = unit(wind_.at(utc_seconds));
  w.wind = std::min(1.0, 0.1 + 0.6 * breeze * breeze + 0.3 * w.wetness);
  w.wind_dir = 180.0 + 179.0 * wind_dir_.at(utc_seconds);
  const double tide = 0.6 * std::cos(2.0 * kTwoPi * (hour_of_day(utc_seconds) - 10.0) / 24.0);
  // Low pressure comes with the wet spell, not with each shower: following the showers, the
  // pressure rose 4 hPa in the hour after one, more than a real front does, and the step test
  // flagged it.
  // The short swing of a few tenths that a real barometer shows within every hour (gravity waves,
  // gusts): without it a turning point of the smooth curve held the same tenth for over an hour,
  // which a real station's barometer does not, and its persistence test flagged.
  const double swing = 0.2 * std::sin(kTwoPi * hour_of_day(utc_seconds));
  w.pressure = 1015.0 + 14.0 * pressure_.at(utc_seconds) + 2.5 * pressure_fine_.at(utc_seconds) +
               tide + swing - 6.0 * spell;
  return w;
}

StationModel::StationModel(Kind kind, std::uint64_t seed, int index)
    : kind_(kind), local_(mix(seed, 1000 + static_cast<std::uint64_t>(index)), 2 * kHour) {
  SplitMix64 g(mix(seed, 2000 + static_cast<std::uint64_t>(index)));
  temp_bias_ = 1.5 * g.symmetric();
  hum_bias_ = 4.0 * g.symmetric();
  exposure_ = 0.7 + 0.6 * g.uniform();
  rain_factor_ = 0.8 + 0.4 * g.uniform();
  pressure_bias_ = 0.6 * g.symmetric();
  swing_phase_ = g.uniform();
}

Readings StationModel::iss(std::int64_t utc_seconds, const RegionalWeather& w, int interval_seconds,
                           SplitMix64& jitter) {
  Readings r;
  const double local = local_.at(utc_seconds);
  // Clouds and rain flatten the daily swing, which is wider in summer.
  const double swing = (4.0 + 1.5 * (w.season + 1.0)) * (1.0 - 0.6 * w.wetness);
  const double daily = swing * w.diurnal;
  // The air's own swing within every hour, a few tenths of a degree and a few percent (eddies of
  // the surface layer): without it a calm night's flat curve held the same tenth or the same
  // percent for over an hour of ten-minute records, which a real station's sensors do not, and
  // their persistence test flagged. Over any hour it moves the readings by more than the test's
  // limit whatever the jitter and the rounding (sampled every 10 minutes, 0.43 - 0.2 - 0.1 °C and
  // 3.5 - 1 - 1 %).
  const double eddies = std::sin(kTwoPi * (hour_of_day(utc_seconds) + swing_phase_));
  r.first = w.mean_temp + daily + w.anomaly + temp_bias_ + 0.7 * local + 0.25 * eddies +
            0.1 * jitter.symmetric();
  r.second = std::clamp(72.0 - 3.0 * daily + 30.0 * w.wetness - 1.2 * w.anomaly + hum_bias_ +
                            3.0 * local - 2.0 * eddies + 0.5 * jitter.symmetric(),
                        5.0, 100.0);
  r.dew_point = r.first - (100.0 - r.second) / 5.0;

  const double daytime = std::max(0.0, w.diurnal);
  r.wind = std::max(
      0.0, 30.0 * w.wind * exposure_ * (0.6 + 0.4 * daytime) * (1.0 + 0.15 * jitter.symmetric()));
  r.wind_dir = w.wind_dir;
  r.gust = r.wind < 1.0 ? 0.0 : r.wind * (1.3 + 0.5 * jitter.uniform()) + 2.0 * jitter.uniform();

  const std::int64_t rain_day = floor_div(utc_seconds - kRainDayStart, kDay);
  if (rain_day != rain_day_) {
    rain_day_ = rain_day;
    rain_total_ = 0.0;
  }
  const double rate_mm_per_hour = std::max(0.0, w.wetness - 0.45) * 6.0 * rain_factor_;
  rain_total_ += rate_mm_per_hour * interval_seconds / static_cast<double>(kHour);
  r.rain = std::floor(rain_total_ / kBucketMm + 1e-9) * kBucketMm;
  return r;
}

Readings StationModel::at(std::int64_t utc_seconds, const RegionalWeather& w, int interval_seconds,
                          SplitMix64& jitter) {
  Readings r;
  switch (kind_) {
    case Kind::ISS:
      return iss(utc_seconds, w, interval_seconds, jitter);
    case Kind::BAR:
      r.first = w.pressure + pressure_bias_ + 0.05 * jitter.symmetric();
      r.second = r.first - 12.1;  // the barometer stands about 100 m above sea level
      return r;
    case Kind::AGR: {
      // Soil at 10 cm: a damped daily swing that lags the air by about three hours.
      const double lagged = std::cos(kTwoPi * (hour_of_day(utc_seconds) - 16.0) / 24.0);
      r.first = w.mean_temp + 0.5 * w.anomaly + 1.2 * lagged + temp_bias_;
      r.second = 35.0 + 30.0 * local_.at(utc_seconds) - 20.0 * w.wetness;
      return r;
    }
    case Kind::INT:
      r.first = 20.5 + 0.8 * w.diurnal + 0.3 * local_.at(utc_seconds);
      r.second = 45.0 + 5.0 * local_.at(utc_seconds) - 3.0 * w.diurnal;
      return r;
  }
  return r;
}

}  // namespace tavrolin::samplegen::detail
