#pragma once

// Station tables and day sets shared by the summary tests.

#include <string>
#include <utility>
#include <vector>

#include "export/station_table.hpp"
#include "extremes/accumulators.hpp"

namespace tavrolin::summary_test {

inline const TimedExtreme kMissing{kSentinelValue, std::string(kSentinelTime)};

struct StationSpec {
  std::string name;
  std::string id;
  StationKind kind;
};

inline StationTable make_stations(const std::vector<StationSpec>& entries) {
  StationTable table;
  std::size_t column = 1;
  for (const StationSpec& entry : entries) {
    table.TabNomStations.push_back(entry.name);
    table.TabIdStations.push_back(entry.id);
    table.TabNumColStations.push_back(column);
    table.kinds.push_back(entry.kind);
    column += 10;
  }
  return table;
}

inline DayJSet iss_day(TimedExtreme temp_min, TimedExtreme temp_max, TimedExtreme hum_min,
                       TimedExtreme hum_max, TimedExtreme gust_max, double rain) {
  DayJSet day;
  day.TempMinJ = std::move(temp_min);
  day.TempMaxJ = std::move(temp_max);
  day.HumMinJ = std::move(hum_min);
  day.HumMaxJ = std::move(hum_max);
  day.RafMaxJ = std::move(gust_max);
  day.PluieJour = rain;
  return day;
}

inline DayJSet bar_day(TimedExtreme pressure_min, TimedExtreme pressure_max) {
  DayJSet day;
  day.BarSeaMinJ = std::move(pressure_min);
  day.BarSeaMaxJ = std::move(pressure_max);
  return day;
}

// An ISS station and a BAR station, the reference layout of the summary.
inline StationTable worked_example_stations() {
  return make_stations(
      {{"ISS Nord", "A1", StationKind::ISS}, {"BAR Abri", "B2", StationKind::BAR}});
}

// Two days of that layout without any gust reading.
inline std::vector<std::pair<std::string, std::vector<DayJSet>>> worked_example_days() {
  return {
      {"14/03/2024",
       {iss_day({-2.4, "06:45"}, {11.8, "14:20"}, {52, "14:35"}, {97, "05:10"}, kMissing, 0.8),
        bar_day({1008.6, "03:50"}, {1014.1, "23:40"})}},
      {"15/03/2024",
       {iss_day({0.3, "05:55"}, {9.6, "13:05"}, {61, "13:40"}, {95, "06:20"}, kMissing, 0.0),
        bar_day({1011.9, "00:10"}, {1016.4, "22:45"})}},
  };
}

// The six header lines of a summary of one ISS station without its gust columns (left out when
// the gust is missing all month) and one BAR station, named `iss` and `bar`.
inline std::vector<std::string> header_lines_without_gust(const std::string& iss,
                                                          const std::string& bar) {
  return {
      "          ;" + iss + ";      ;      ;      ;      ;      ;      ;      ;      ;" + bar +
          ";      ;      ;      ;",
      "----------;------;------;------;------;------;------;------;------;------;------;------;"
      "------;------;",
      "   Date   ; Temp ; Heure; Temp ; Heure; Hum  ; Heure; Hum  ; Heure; Pluie;BarMer; Heure;"
      "BarMer; Heure;",
      "          ; Min  ; Temp ; Max  ; Temp ; Min  ; Hum  ; Max  ; Hum  ; Jour ; Min  ;BarMer;"
      " Max  ;BarMer;",
      "          ;deg C.;  Min ;deg C.;  Max ;  %   ; Min  ;  %   ; Max  ;  mm  ; hPa  ; Min  ;"
      " hPa  ; Max  ;",
      "----------;------;------;------;------;------;------;------;------;------;------;------;"
      "------;------;",
  };
}

// The summary of those two days, line by line without line ends.
inline std::vector<std::string> worked_example_file_lines() {
  std::vector<std::string> lines = header_lines_without_gust("ISS Nord", "BAR Abri");
  lines.insert(lines.end(),
               {"14/03/2024; -2.4 ; 06:45; 11.8 ; 14:20; 52.0 ; 14:35; 97.0 ; 05:10; 0.8  ;1008.6; "
                "03:50;1014.1; 23:40;",
                "15/03/2024; 0.3  ; 05:55; 9.6  ; 13:05; 61.0 ; 13:40; 95.0 ; 06:20; 0.0  ;1011.9; "
                "00:10;1016.4; 22:45;"});
  return lines;
}

}  // namespace tavrolin::summary_test
