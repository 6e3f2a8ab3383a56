/*
 * Prepares what surrounds the month's figures: the month's text, the figures over the whole
 * calendar month, the stations to report and a station table with its names passed through
 * shown_name().
 */
#include "report/month_report.hpp"

#include "base/record_time.hpp"
#include "report/utf8.hpp"

namespace tavrolin {

std::string month_text(int year, int month) {
  std::string text = std::to_string(year) + '-';
  if (month < 10) text += '0';
  return text + std::to_string(month);
}

// The added days make the verdicts cover the full month: a total over the summarised days alone
// could pass as complete. The report's days are changed during the call and cut back before it
// returns.
std::vector<StationFigures> calendar_month_figures(MonthReport& report) {
  if (report.whole_month()) return month_figures(report.stations, report.days);
  // The days never summarised join the report's days for the figures alone: a copy of its days
  // would hold the month twice.
  const std::size_t summarised = report.days.size();
  for (int d = report.days_summarised() + 1; d <= report.days_in_month; ++d) {
    ReportDay never{date_text(d, report.month, report.year), {}};
    // One default value per station, for month_figures() to read by station index.
    never.values.resize(report.stations.nbstations());
    report.days.push_back(std::move(never));
  }
  std::vector<StationFigures> figures = month_figures(report.stations, report.days);
  report.days.resize(summarised);
  return figures;
}

std::vector<std::size_t> reported_stations(const StationTable& stations) {
  std::vector<std::size_t> reported;
  for (std::size_t n = 0; n < stations.nbstations(); ++n) {
    if (!quantities_of(stations.kinds[n]).empty()) reported.push_back(n);
  }
  return reported;
}

// Order and kinds are unchanged, so a station index fits both tables.
StationTable shown_stations(const StationTable& stations) {
  StationTable shown;
  shown.TabNumColStations = stations.TabNumColStations;
  shown.kinds = stations.kinds;
  for (std::size_t n = 0; n < stations.nbstations(); ++n) {
    shown.TabNomStations.push_back(shown_name(stations.TabNomStations[n]));
    shown.TabIdStations.push_back(shown_name(stations.TabIdStations[n]));
  }
  return shown;
}

}  // namespace tavrolin
