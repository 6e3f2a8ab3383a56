#pragma once

// The report page: one self-contained HTML5 document (inline CSS and SVG, no script, no other
// resource, UTF-8) that reads on a phone and prints on A4. It shows the month and its stations,
// the run's state, per station a chart of the daily values, the monthly figures with their
// verdicts, and the hours each daily value covered.

#include <string>
#include <vector>

#include "report/month_figures.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

std::string report_page(const MonthReport& report, const std::vector<StationFigures>& figures);

// "&", "<", ">", '"' and "'" as character references, over text made valid UTF-8.
std::string html_text(std::string_view text);

}  // namespace tavrolin
