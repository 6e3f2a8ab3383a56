#pragma once

// The report page: one self-contained HTML5 document (inline CSS and SVG, no script, no other
// resource, UTF-8) that reads on a phone and prints on A4. It shows the month and its stations,
// the run's state, per station a chart of the daily values, the monthly figures with their
// verdicts, and the hours each daily value covered.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/html_writer.hpp"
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

// The pieces of the page that the history's pages share.

// How a figure reads for a person: its label, the unit the label ends with if any, and the unit
// of its value.
struct FigureLabel {
  std::string_view label;
  std::string_view label_unit;
  std::string_view unit;
};
FigureLabel figure_label(FigureId id);

// "January" to "December".
std::string_view month_name(int month);

// The document's start up to and with <body>: its title and the style every page shares, with
// `extra_style` after it.
void write_page_start(HtmlWriter& html, std::string_view title, std::string_view extra_style = {});

// A figure's verdict as the figures table shows it.
using FigureVerdict = std::function<std::string(const Figure&)>;

// The month page's verdict: "valid", "valid, 2 days missing", "not valid: 6 days missing", or
// "no day to compute it from".
std::string verdict_text(const Figure& f);

// The table of a station's figures with their values, units, dates, times and verdicts.
void write_figures_table(HtmlWriter& html, const StationFigures& station, std::string_view caption,
                         const FigureVerdict& verdict);

}  // namespace tavrolin
