#pragma once

// The report page: one self-contained HTML5 document (inline CSS and SVG, no script, no other
// resource, UTF-8) that reads on a phone and prints on A4. It shows the month and its stations,
// the run's state, per station a chart of the daily values, the monthly figures with their
// verdicts and what to check about them, the hours each daily value covered, and the readings
// that failed a check.

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/averages.hpp"
#include "report/html_writer.hpp"
#include "report/month_figures.hpp"
#include "report/month_report.hpp"
#include "report/site_pages.hpp"

namespace tavrolin {

// The page written to `html`, which may hand it on as it grows; flushed at its end. Titled with
// the site of `heading` and linked to its pages.
void write_report_page(HtmlWriter& html, const MonthReport& report,
                       const std::vector<StationFigures>& figures, const SiteHeading& heading = {});

// The page as one text.
std::string report_page(const MonthReport& report, const std::vector<StationFigures>& figures,
                        const SiteHeading& heading = {});

// The most episodes the page's readings to check show: the qc table holds every reading.
inline constexpr std::size_t kMostEpisodesShown = 200;

// The section of the readings that failed a check: the first kMostEpisodesShown episodes, those
// still flagged each with the [[accept]] block that settles it, then those the operator accepted,
// and how many more there are. Nothing without the checks.
void write_readings_to_check(HtmlWriter& html, const MonthReport& report);

// What to check about a figure set by or counting flagged daily values: "check: the highest
// gust, 18th 14:10, failed the range test", or "check: the mean of the daily minima, from 2
// flagged values: 2nd 05:00 failed the spike test; 4th 04:00 failed the step test". Empty when
// none is flagged.
std::string check_text(const Figure& f);

// How far the run got, as the page's header tells it: "complete", "in-progress" or
// "incomplete", and the sentence.
struct RunState {
  std::string_view css_class;
  std::string sentence;
};
RunState run_state(const MonthReport& report);

// The pieces of the page that the history's pages share.

// What the configuration file says of a station: "Roof · 48.11° N, 1.68° W · 35 m · WMO 07130",
// each part where given.
std::string station_info_text(const StationInfo& info);

// "January" to "December".
std::string_view month_name(int month);

// The document's start up to and with <body>: its title and the style every page shares, with
// the page's own rules after it (each piece whole lines), set apart by an empty line.
void write_page_start(HtmlWriter& html, std::string_view title,
                      std::initializer_list<std::string_view> own_style = {});

// A figure's verdict as the figures table shows it.
using FigureVerdict = std::function<std::string(const Figure&)>;

// The month page's verdict: "valid", "valid, 2 days missing", "not valid: 6 days missing", or
// "no day to compute it from".
std::string verdict_text(const Figure& f);

// The table of a station's figures with their values, units, dates, times and verdicts.
void write_figures_table(HtmlWriter& html, const StationFigures& station, std::string_view caption,
                         const FigureVerdict& verdict);

// A row of the table of a station's figures against its own averages.
struct AverageRow {
  int month = 0;  // 1-12: the calendar month, on the year's page
  FigureId id = FigureId::TempMinMean;
  std::string value;   // the month's figure; empty when it has none
  bool valid = false;  // the month's figure's verdict
  StationAverage average;
};

// Whether the rows of the averages' table name their month first (the year's page) or are all of
// the one month of the page.
enum class AverageRows { ByMonth, OfTheMonth };

// The table of a station's figures against its own averages, each with the average's label and
// the departure from it (none from a value that is not valid, whose row is marked), under a caption
// whose note is `note` (markup, the page's own literal); nothing without a row.
void write_averages_table(HtmlWriter& html, std::span<const AverageRow> rows, AverageRows kind,
                          std::string_view note);

}  // namespace tavrolin
