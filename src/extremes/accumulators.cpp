#include "extremes/accumulators.hpp"

#include <cmath>

#include "export/record.hpp"

namespace tavrolin {

namespace {

// Readings are NaN when missing.
void start(TimedExtreme& extreme, double reading, std::string_view time) {
  if (!std::isnan(reading)) {
    extreme.value = reading;
    extreme.time.assign(time);
  } else {
    extreme.value = kSentinelValue;
    extreme.time.assign(kSentinelTime);
  }
}

// The sentinel test comes first and is exact: it lets the first reading after a missing start
// replace the sentinel whatever its value. Equal readings keep the earlier time.
void update_min(TimedExtreme& extreme, double reading, std::string_view time) {
  if (!std::isnan(reading) && (extreme.value == kSentinelValue || extreme.value > reading)) {
    extreme.value = reading;
    extreme.time.assign(time);
  }
}

void update_max(TimedExtreme& extreme, double reading, std::string_view time) {
  if (!std::isnan(reading) && (extreme.value == kSentinelValue || extreme.value < reading)) {
    extreme.value = reading;
    extreme.time.assign(time);
  }
}

}  // namespace

Accumulators::Accumulators(const StationTable& stations)
    : kinds_(stations.kinds),
      columns_(stations.TabNumColStations),
      day_J_(stations.nbstations()),
      day_JP1_(stations.nbstations()) {}

template <class Start>
void Accumulators::start_each(StationKind kind, const Record& record, Start start_one) {
  const std::string_view time = record.HeureLue();
  for (std::size_t n = 0; n < kinds_.size(); ++n) {
    if (kinds_[n] == kind) start_one(n, columns_[n], time);
  }
}

void Accumulators::start_TempMinJ(const Record& record) {
  start_each(StationKind::ISS, record, [&](std::size_t n, std::size_t c, std::string_view time) {
    start(day_J_[n].TempMinJ, record.reading(c + kTemperatureOffset), time);
  });
}

void Accumulators::start_TempMinJP1(const Record& record) {
  start_each(StationKind::ISS, record, [&](std::size_t n, std::size_t c, std::string_view time) {
    start(day_JP1_[n].TempMinJP1, record.reading(c + kTemperatureOffset), time);
  });
}

void Accumulators::start_TempMaxJ(const Record& record) {
  start_each(StationKind::ISS, record, [&](std::size_t n, std::size_t c, std::string_view time) {
    start(day_J_[n].TempMaxJ, record.reading(c + kTemperatureOffset), time);
  });
}

void Accumulators::start_humidity_gust_pressure(const Record& record, Target target) {
  const std::string_view time = record.HeureLue();
  for (std::size_t n = 0; n < kinds_.size(); ++n) {
    const HumidityGustPressure set = humidity_gust_pressure(n, target);
    const std::size_t c = columns_[n];
    if (kinds_[n] == StationKind::ISS) {
      const double humidity = record.reading(c + kHumidityOffset);
      start(set.humidity_min, humidity, time);
      start(set.humidity_max, humidity, time);
      start(set.gust_max, record.reading(c + kGustOffset), time);
    } else if (kinds_[n] == StationKind::BAR) {
      const double pressure = record.reading(c + kPressureOffset);
      start(set.pressure_min, pressure, time);
      start(set.pressure_max, pressure, time);
    }
  }
}

void Accumulators::start_day_J_humidity_gust_pressure(const Record& record) {
  start_humidity_gust_pressure(record, Target::J);
}

void Accumulators::start_day_JP1_humidity_gust_pressure(const Record& record) {
  start_humidity_gust_pressure(record, Target::JP1);
}

Accumulators::HumidityGustPressure Accumulators::humidity_gust_pressure(std::size_t n,
                                                                        Target target) {
  if (target == Target::JP1) {
    DayJP1Set& s = day_JP1_[n];
    return {s.HumMinJP1, s.HumMaxJP1, s.RafMaxJP1, s.BarSeaMinJP1, s.BarSeaMaXJP1};
  }
  DayJSet& s = day_J_[n];
  return {s.HumMinJ, s.HumMaxJ, s.RafMaxJ, s.BarSeaMinJ, s.BarSeaMaxJ};
}

void Accumulators::apply(const Record& record, const Selection& selection) {
  apply(record, selection, record.HeureLue());
}

void Accumulators::apply(const Record& record, const Selection& selection, std::string_view time) {
  const Target hgp = selection.humidity_gust_pressure;
  for (std::size_t n = 0; n < kinds_.size(); ++n) {
    const std::size_t c = columns_[n];
    if (kinds_[n] == StationKind::ISS) {
      DayJSet& j = day_J_[n];
      const double temperature = record.reading(c + kTemperatureOffset);
      update_min(selection.min_temperature == Target::JP1 ? day_JP1_[n].TempMinJP1 : j.TempMinJ,
                 temperature, time);
      if (selection.max_temperature) update_max(j.TempMaxJ, temperature, time);
      if (hgp != Target::None) {
        const HumidityGustPressure set = humidity_gust_pressure(n, hgp);
        const double humidity = record.reading(c + kHumidityOffset);
        update_min(set.humidity_min, humidity, time);
        update_max(set.humidity_max, humidity, time);
        update_max(set.gust_max, record.reading(c + kGustOffset), time);
      }
      if (selection.rain) {
        const double rain = record.reading(c + kRainOffset);
        j.PluieJour = std::isnan(rain) ? kSentinelValue : rain;
      }
    } else if (kinds_[n] == StationKind::BAR && hgp != Target::None) {
      const HumidityGustPressure set = humidity_gust_pressure(n, hgp);
      const double pressure = record.reading(c + kPressureOffset);
      update_min(set.pressure_min, pressure, time);
      update_max(set.pressure_max, pressure, time);
    }
  }
}

std::vector<std::size_t> Accumulators::columns_read() const {
  std::vector<std::size_t> columns;
  for (std::size_t n = 0; n < kinds_.size(); ++n) {
    const std::size_t c = columns_[n];
    if (kinds_[n] == StationKind::ISS) {
      columns.insert(columns.end(), {c + kTemperatureOffset, c + kHumidityOffset, c + kGustOffset,
                                     c + kRainOffset});
    } else if (kinds_[n] == StationKind::BAR) {
      columns.push_back(c + kPressureOffset);
    }
  }
  return columns;
}

void Accumulators::roll_over() {
  for (std::size_t n = 0; n < day_J_.size(); ++n) {
    DayJSet& j = day_J_[n];
    const DayJP1Set& jp1 = day_JP1_[n];
    j.TempMinJ = jp1.TempMinJP1;
    j.HumMinJ = jp1.HumMinJP1;
    j.HumMaxJ = jp1.HumMaxJP1;
    j.RafMaxJ = jp1.RafMaxJP1;
    j.BarSeaMinJ = jp1.BarSeaMinJP1;
    j.BarSeaMaxJ = jp1.BarSeaMaXJP1;
  }
}

}  // namespace tavrolin
