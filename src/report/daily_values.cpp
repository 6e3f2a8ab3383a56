#include "report/daily_values.hpp"

#include <algorithm>
#include <array>

#include "summary/format.hpp"

namespace tavrolin {

namespace {

// The text the summary's day row shows for a sentinel.
constexpr std::string_view kMissingText = "9999.0";

}  // namespace

DailyValue daily_value(const DayJSet& day, Quantity quantity) {
  const DayValue source = day_value(day, quantity);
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
