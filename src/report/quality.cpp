#include "report/quality.hpp"

#include <algorithm>

#include "base/calendar.hpp"
#include "base/record_time.hpp"

namespace tavrolin {

namespace {

constexpr std::int64_t kMinutesPerDay = 1440;
constexpr std::int64_t k06UTC = 360;
constexpr std::int64_t k18UTC = 1080;

// The UTC minutes of the window a daily value of day `day_start` (its 00 UTC) is taken over.
struct Window {
  std::int64_t from = 0, to = 0;
};

Window window_of(Quantity quantity, std::int64_t day_start) {
  switch (quantity) {
    case Quantity::TempMin:
      return {day_start - k06UTC, day_start + k18UTC};
    case Quantity::TempMax:
    case Quantity::Rain:
      return {day_start + k06UTC, day_start + kMinutesPerDay + k06UTC};
    default:
      return {day_start, day_start + kMinutesPerDay};
  }
}

std::int64_t day_start_of(std::string_view date) {
  const auto read = read_date_time(std::string(date) + " 00:00");
  return read ? seconds_since_1970(*read) / 60 : 0;
}

}  // namespace

Reading reading_of(Quantity quantity) {
  switch (quantity) {
    case Quantity::TempMin:
    case Quantity::TempMax:
      return Reading::Temperature;
    case Quantity::HumMin:
    case Quantity::HumMax:
      return Reading::Humidity;
    case Quantity::GustMax:
      return Reading::Gust;
    case Quantity::Rain:
      return Reading::Rain;
    case Quantity::PressureMin:
    case Quantity::PressureMax:
      break;
  }
  return Reading::Pressure;
}

void settle_checks(MonthReport& report) {
  if (!report.checks) return;
  ReadingChecks& checks = *report.checks;
  checks.finish();
  for (ReportDay& day : report.days) {
    const std::int64_t day_start = day_start_of(day.date);
    for (std::size_t n = 0; n < day.values.size(); ++n) {
      for (const Quantity q : quantities_of(report.stations.kinds[n])) {
        DailyValue& v = day.values[n][static_cast<std::size_t>(q)];
        if (!v.tenths) continue;
        const Reading reading = reading_of(q);
        const Window window = window_of(q, day_start);
        v.qc = std::max(checks.flag_of(v.record, n, reading),
                        checks.persistence_within(n, reading, window.from, window.to));
        if (q != Quantity::Rain) v.datetime = iso_date_time(checks.place(v.record));
      }
    }
  }
}

}  // namespace tavrolin
