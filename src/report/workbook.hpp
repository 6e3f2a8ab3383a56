#pragma once

// The report's workbook for a spreadsheet: the summary, the daily values and the figures as typed
// cells (dates, numbers, times), so that Calc or Excel opens it by a double-click, with no import
// dialog and the same values in any language.

#include <string>
#include <vector>

#include "report/month_figures.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

// Writes the workbook of the month, its sheets "Summary", "Days" (the tidy table) and "Figures"
// (the month table), to `path`, which libxlsxwriter opens and writes itself, a row at a time.
// Throws RunError naming `shown_path` when it cannot be written, whatever the library had
// written by then.
void write_workbook(const MonthReport& report, const std::vector<StationFigures>& figures,
                    const std::string& path, const std::string& shown_path);

}  // namespace tavrolin
