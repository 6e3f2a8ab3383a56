#pragma once

// The report page: one self-contained HTML5 document (inline CSS and SVG, no script, no other
// resource, UTF-8) that reads on a phone and prints on A4. It shows the month and its stations,
// the run's state, per station a chart of the daily values, the monthly figures with their
// verdicts, and the hours each daily value covered.

#include <string>
#include <string_view>
#include <vector>

#include "report/month_figures.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

std::string report_page(const MonthReport& report, const std::vector<StationFigures>& figures);

// How far the run got, as the page's header tells it: "complete", "in-progress" or
// "incomplete", and the sentence.
struct RunState {
  std::string_view css_class;
  std::string sentence;
};
RunState run_state(const MonthReport& report);

}  // namespace tavrolin
