/*
 * Collects the valid monthly figures of each station and, on request, averages them over the years
 * before a given one. Months go in through `add`, which files each value in tenths by station and
 * kind, calendar month, figure and year. `average` does the arithmetic on that map, `averages_of`
 * repeats it for the averaged figures, and `of_month` for the stations of a report. Nothing is
 * cached, so an average reflects the months added up to the call.
 */
#include "history/station_averages.hpp"

#include <algorithm>

#include "report/whole_number.hpp"

namespace tavrolin {

namespace {

// The position in kAveragedFigures is also the index into the arrays of `values_`; nullopt marks a
// figure that is not averaged.
std::optional<std::size_t> averaged_index(FigureId id) {
  const auto* found = std::ranges::find(kAveragedFigures, id);
  if (found == kAveragedFigures.end()) return std::nullopt;
  return static_cast<std::size_t>(found - kAveragedFigures.begin());
}

}  // namespace

void StationAverages::add(const ComputedMonth& month) {
  if (!stands_for_its_calendar_month(month)) return;
  const StationTable& stations = month.report->stations;
  const auto m = static_cast<std::size_t>(month.month.month - 1);
  for (const StationFigures& station : month.figures) {
    const Key key{stations.TabIdStations[station.station],
                  static_cast<int>(stations.kinds[station.station])};
    for (const Figure& figure : station.figures) {
      const std::optional<std::size_t> index = averaged_index(figure.id);
      const std::optional<WholeNumber> tenths = figure_tenths(figure.value);
      if (!index || !figure.valid || !tenths) continue;
      // Keyed by year, so a month added twice replaces its value instead of counting double.
      values_[key][m][*index][month.month.year] = *tenths;
    }
  }
}

std::optional<StationAverage> StationAverages::average(const std::string& station_id,
                                                       StationKind kind, int month, FigureId id,
                                                       int year) const {
  const std::optional<std::size_t> index = averaged_index(id);
  const auto station = values_.find({station_id, static_cast<int>(kind)});
  if (!index || station == values_.end()) return std::nullopt;
  const std::map<int, WholeNumber>& years =
      station->second[static_cast<std::size_t>(month - 1)][*index];
  StationAverage average;
  WholeNumber sum;
  for (const auto& [y, tenths] : years) {
    // The map is in year order, so the first year not before `year` ends the sum: for 2024, values
    // of 2019, 2022 and 2024 give first 2019, last 2022 and two years.
    if (y >= year) break;
    if (average.years == 0) average.first_year = y;
    average.last_year = y;
    ++average.years;
    sum += tenths;
  }
  // Also keeps the divisor below from being zero.
  if (average.years < kFewestAverageYears) return std::nullopt;
  average.tenths = sum.divided_rounded(static_cast<unsigned long long>(average.years));
  return average;
}

std::vector<FigureAverage> StationAverages::averages_of(const std::string& station_id,
                                                        StationKind kind, int month,
                                                        int year) const {
  std::vector<FigureAverage> found;
  for (const FigureId id : kAveragedFigures) {
    if (const std::optional<StationAverage> a = average(station_id, kind, month, id, year)) {
      found.push_back({id, *a});
    }
  }
  return found;
}

std::vector<std::vector<FigureAverage>> StationAverages::of_month(const MonthReport& report) const {
  const StationTable& stations = report.stations;
  std::vector<std::vector<FigureAverage>> by_station(stations.nbstations());
  bool any = false;
  for (std::size_t n = 0; n < stations.nbstations(); ++n) {
    by_station[n] =
        averages_of(stations.TabIdStations[n], stations.kinds[n], report.month, report.year);
    any = any || !by_station[n].empty();
  }
  // Otherwise stations without averages keep their empty entry, so that index n still matches the
  // table.
  if (!any) by_station.clear();
  return by_station;
}

}  // namespace tavrolin
