#pragma once

// Small months for the report tests: one ISS and one BAR station, days written as text.

#include <string>
#include <string_view>
#include <vector>

#include "export/station_table.hpp"
#include "extremes/accumulators.hpp"
#include "report/daily_values.hpp"
#include "report/month_report.hpp"

namespace tavrolin::report_test {

inline StationTable iss_and_bar() {
  StationTable table;
  table.TabNomStations = {"ISS Nord", "AGR Champ", "BAR Abri"};
  table.TabIdStations = {"A1", "G7", "B2"};
  table.TabNumColStations = {1, 28, 30};
  table.kinds = {StationKind::ISS, StationKind::AGR, StationKind::BAR};
  return table;
}

inline constexpr HourMask kWholeDay = (HourMask{1} << 24) - 1;
// 19 hours: one short of what a value needs to count.
inline constexpr HourMask kPartialDay = (HourMask{1} << 19) - 1;

// A daily value written "12.3", "12.3 14:05" (with its time), "12.3 p" (partial: 19 hours) or
// "-" (missing, as the summary's " ---- ").
struct WrittenValue {
  double value = kSentinelValue;
  std::string time = std::string(kSentinelTime);
  HourMask hours = kWholeDay;
};

inline WrittenValue written(std::string_view text) {
  WrittenValue s;
  if (text == "-") return s;
  const auto space = text.find(' ');
  s.value = std::stod(std::string(text.substr(0, space)));
  s.time = "12:00";
  if (space != std::string_view::npos) {
    const std::string_view rest = text.substr(space + 1);
    if (rest == "p") {
      s.hours = kPartialDay;
    } else {
      s.time = std::string(rest);
    }
  }
  return s;
}

// One day of the ISS station (humidity minimum and maximum alike) and of the BAR station.
struct DayText {
  std::string tn = "-", tx = "-", rain = "-", hum = "-", gust = "-";
  std::string pressure_min = "-", pressure_max = "-";
};

inline void set(TimedExtreme& extreme, HourMask& hours, const WrittenValue& s) {
  extreme = {s.value, s.time};
  hours = s.hours;
}

// The day-J sets of the three stations (the AGR one untouched).
inline std::vector<DayJSet> station_days(const DayText& text) {
  std::vector<DayJSet> stations(3);
  DayJSet& iss = stations[0];
  set(iss.TempMinJ, iss.coverage.TempMin, written(text.tn));
  set(iss.TempMaxJ, iss.coverage.TempMax, written(text.tx));
  set(iss.HumMinJ, iss.coverage.Hum, written(text.hum));
  iss.HumMaxJ = iss.HumMinJ;
  set(iss.RafMaxJ, iss.coverage.Raf, written(text.gust));
  const WrittenValue rain = written(text.rain);
  iss.PluieJour = rain.value;
  iss.coverage.Pluie = rain.hours;
  // Both pressure extremes read one cell: the minimum's hours stand for both.
  DayJSet& bar = stations[2];
  set(bar.BarSeaMinJ, bar.coverage.BarSea, written(text.pressure_min));
  HourMask ignored = 0;
  set(bar.BarSeaMaxJ, ignored, written(text.pressure_max));
  return stations;
}

inline ReportDay report_day(int day, const DayText& text) {
  return report_day_of((day < 10 ? "0" : "") + std::to_string(day) + "/02/2024", station_days(text),
                       iss_and_bar().kinds);
}

inline std::vector<ReportDay> month_of(const std::vector<DayText>& days) {
  std::vector<ReportDay> month;
  for (std::size_t d = 0; d < days.size(); ++d) {
    month.push_back(report_day(static_cast<int>(d + 1), days[d]));
  }
  return month;
}

// The checks' verdict on the daily value of `day` (from 1): flagged by `test`.
inline void flag(std::vector<ReportDay>& days, int day, std::size_t station, Quantity quantity,
                 Flag flag, QcTest test) {
  DailyValue& v = days.at(static_cast<std::size_t>(day - 1))
                      .values.at(station)
                      .at(static_cast<std::size_t>(quantity));
  v.qc = flag;
  v.qc_test = test;
}

// February 2024 of the three stations, its days as written.
inline MonthReport february_of(const std::vector<DayText>& days) {
  MonthReport report;
  report.year = 2024;
  report.month = 2;
  report.days_in_month = 29;
  report.stations = iss_and_bar();
  report.days = month_of(days);
  return report;
}

}  // namespace tavrolin::report_test
