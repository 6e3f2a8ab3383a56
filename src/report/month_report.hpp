#pragma once

// What the report describes: the reference month, its stations, the days the walk finished and
// how the run ended. The report reads the finished days and never changes the summary.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "checks/reading_checks.hpp"
#include "config/station_info.hpp"
#include "export/station_table.hpp"
#include "report/averages.hpp"
#include "report/daily_values.hpp"
#include "report/month_figures.hpp"

namespace tavrolin {

// A record of the stations' record book that the month set or tied, as the run found it in the
// book in place: the station's name, the record's label and scope ("all time", "July"), its
// value with its unit and its date as the book gives them.
struct MonthRecord {
  std::string station;
  std::string record;
  std::string scope;
  std::string value;
  std::string date;
  bool tied = false;  // the book names the month's day, month or spell as a tie
};

struct MonthReport {
  int year = 0;
  int month = 0;                // 1-12
  int days_in_month = 0;        // of the reference month
  StationTable stations;        // as the report shows them: shown_stations()
  std::vector<ReportDay> days;  // days 1 to N, N the days summarised
  bool complete = true;         // false: an export ended before day N + 1 was complete
  std::string ended_early;      // the export that ran out, when not complete
  // The checks of the readings the walk read, and their findings once settled (report/quality).
  std::optional<ReadingChecks> checks;
  // The site the pages are titled with (site_name()); empty when nothing names it.
  std::string site;
  // By station of the table, what the configuration file says of it; empty without a file.
  std::vector<StationInfo> station_info;
  // By station of the table, its own averages of this calendar month over earlier years, as the
  // history gives them; empty when no station has any.
  std::vector<std::vector<FigureAverage>> averages;
  // The records of the book in place that the month set or tied, in the book's order; empty
  // without a book or when it names none of the month's.
  std::vector<MonthRecord> records;

  int days_summarised() const { return static_cast<int>(days.size()); }
  // All the month's days are summarised.
  bool whole_month() const { return days_summarised() == days_in_month; }
};

// "2024-03"
std::string month_text(int year, int month);

// The figures over the days of the calendar month: those summarised, then each day never
// summarised as a day with no value, which every figure counts as missing.
std::vector<StationFigures> calendar_month_figures(MonthReport& report);

// The stations of the table that give a quantity (ISS and BAR), in its order: the stations the
// report is about.
std::vector<std::size_t> reported_stations(const StationTable& stations);

// The export's stations as the report shows them: each name and identifier through
// shown_name(), in UTF-8 and at most 1 KiB.
StationTable shown_stations(const StationTable& stations);

}  // namespace tavrolin
