#pragma once

// The year's report: the year table (RFC 4180 like the month table, one row per station, month
// and figure, then the year's own figures) and the year's page (per station a chart of the
// monthly means and rain or pressure, the table of months by figures, the year's figures).

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "history/months.hpp"
#include "history/station_averages.hpp"
#include "history/year_figures.hpp"
#include "report/site_pages.hpp"
#include "report/tables.hpp"

namespace tavrolin {

// The month table's columns with the month after the kind and the quality flags at the end.
inline constexpr std::array kYearColumns = {TableColumn{"station", CellType::Text},
                                            TableColumn{"station_id", CellType::Text},
                                            TableColumn{"kind", CellType::Text},
                                            TableColumn{"month", CellType::Text},
                                            TableColumn{"figure", CellType::Text},
                                            TableColumn{"value", CellType::Number},
                                            TableColumn{"date", CellType::Date},
                                            TableColumn{"time", CellType::Time},
                                            TableColumn{"missing_days", CellType::Number},
                                            TableColumn{"valid", CellType::Boolean},
                                            TableColumn{"qc", CellType::Text}};

// The lines of the year table for one computed month, in the month table's order, without
// their CR LF.
void for_each_month_line(const ComputedMonth& month,
                         const std::function<void(const std::string&)>& line);

// The lines of the year's own figures, the month column empty.
void for_each_year_line(const YearFigures& year, const std::vector<StationFigures>& figures,
                        const std::function<void(const std::string&)>& line);

// How each month of the year ended, for the page's header.
struct YearState {
  std::array<bool, kMonthsInYear> found{};  // its export is in the folder
  std::array<MonthVerdict, kMonthsInYear> verdicts{};
  bool in_progress = false;  // the year is not over: it runs from January to its last month
};

// The verdict of a year's figure: an extreme that is not valid is a bound, "at least" for a
// highest, "at most" for a lowest.
std::string year_verdict_text(const Figure& figure);

// The page of the year, self-contained like the month's. `averages` gives each station's
// averages of the calendar months over the earlier years, when it has them. Titled with the site
// of `heading` and linked to its pages.
std::string year_page(const YearFigures& year, const std::vector<StationFigures>& figures,
                      const YearState& state, const StationAverages& averages,
                      const SiteHeading& heading = {});

}  // namespace tavrolin
