#include "report/daily_values.hpp"

#include <algorithm>
#include <array>

#include "summary/format.hpp"

namespace tavrolin {

namespace {

constexpr std::array kIssQuantities = {Quantity::TempMin, Quantity::TempMax, Quantity::HumMin,
                                       Quantity::HumMax,  Quantity::GustMax, Quantity::Rain};
constexpr std::array kBarQuantities = {Quantity::PressureMin, Quantity::PressureMax};

// The text the summary's day row shows for a sentinel.
constexpr std::string_view kMissingText = "9999.0";

struct Source {
  double value;
  std::string_view time;
  HourMask hours;
  std::uint64_t record;
};

Source source_of(const DayJSet& day, Quantity quantity) {
  const DayCoverage& c = day.coverage;
  switch (quantity) {
    case Quantity::TempMin:
      return {day.TempMinJ.value, day.TempMinJ.time, c.TempMin, day.TempMinJ.record};
    case Quantity::TempMax:
      return {day.TempMaxJ.value, day.TempMaxJ.time, c.TempMax, day.TempMaxJ.record};
    case Quantity::HumMin:
      return {day.HumMinJ.value, day.HumMinJ.time, c.Hum, day.HumMinJ.record};
    case Quantity::HumMax:
      return {day.HumMaxJ.value, day.HumMaxJ.time, c.Hum, day.HumMaxJ.record};
    case Quantity::GustMax:
      return {day.RafMaxJ.value, day.RafMaxJ.time, c.Raf, day.RafMaxJ.record};
    case Quantity::Rain:
      return {day.PluieJour, {}, c.Pluie, day.PluieJour_record};
    case Quantity::PressureMin:
      return {day.BarSeaMinJ.value, day.BarSeaMinJ.time, c.BarSea, day.BarSeaMinJ.record};
    case Quantity::PressureMax:
      return {day.BarSeaMaxJ.value, day.BarSeaMaxJ.time, c.BarSea, day.BarSeaMaxJ.record};
  }
  return {kSentinelValue, kSentinelTime, 0, 0};
}

}  // namespace

std::string_view quantity_name(Quantity quantity) {
  static constexpr std::string_view kNames[] = {"temp_min",     "temp_max",    "hum_min",
                                                "hum_max",      "gust_max",    "rain",
                                                "pressure_min", "pressure_max"};
  return kNames[static_cast<int>(quantity)];
}

std::span<const Quantity> quantities_of(StationKind kind) {
  if (kind == StationKind::ISS) return kIssQuantities;
  if (kind == StationKind::BAR) return kBarQuantities;
  return {};
}

DailyValue daily_value(const DayJSet& day, Quantity quantity) {
  const Source source = source_of(day, quantity);
  DailyValue daily;
  daily.hours_covered = hours_covered(source.hours);
  std::string text = format_value(source.value);
  if (text == kMissingText) return daily;
  daily.tenths = WholeNumber::of_tenths_text(text);
  daily.text = std::move(text);
  if (source.time != kSentinelTime) daily.time = source.time;
  daily.record = source.record;
  return daily;
}

ReportDay report_day_of(std::string_view date, std::span<const DayJSet> stations) {
  ReportDay day{std::string(date), {}};
  day.values.reserve(stations.size());
  for (const DayJSet& station : stations) {
    std::array<DailyValue, kQuantityCount>& values = day.values.emplace_back();
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
      values[q] = daily_value(station, static_cast<Quantity>(q));
    }
  }
  return day;
}

bool has_any_value(std::span<const ReportDay> days, std::size_t station, Quantity quantity) {
  return std::ranges::any_of(days, [&](const ReportDay& day) {
    const DailyValue& v = day.value(station, quantity);
    return v.tenths.has_value() || v.differs_from_summary();
  });
}

std::string iso_date(std::string_view date) {
  if (date.size() < 10) return std::string(date);
  std::string iso(date.substr(6, 4));
  iso += '-';
  iso += date.substr(3, 2);
  iso += '-';
  iso += date.substr(0, 2);
  return iso;
}

}  // namespace tavrolin
