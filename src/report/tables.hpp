#pragma once

// The report's two tables for a program, RFC 4180 (comma separated, one header line, CR LF,
// UTF-8): the tidy table of every daily value, and the month table of every figure.

#include <string>
#include <string_view>
#include <vector>

#include "report/month_figures.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

// A field as RFC 4180 writes it: in double quotes, its quotes doubled, when it holds a comma, a
// quote, a CR or an LF.
std::string csv_field(std::string_view text);

// The header and one row per day, station and quantity: date, station, station_id, kind,
// quantity, value, time, hours_covered. A quantity that the summary leaves out (no value on any
// day) is left out here too. Lines without their CR LF.
std::vector<std::string> tidy_table(const MonthReport& report);

// The header and one row per station and figure: station, station_id, kind, figure, value, date,
// time, missing_days, valid. Lines without their CR LF.
std::vector<std::string> month_table(const MonthReport& report,
                                     const std::vector<StationFigures>& figures);

}  // namespace tavrolin
