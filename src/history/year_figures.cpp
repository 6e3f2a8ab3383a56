/*
 * Combines the monthly figures of one year into yearly figures for each station. Since a station's
 * index can differ from month to month, add() files each month's figures under the station's place
 * in the year's own table. figures() then lines up the same figure from January to the last month
 * and hands the row to year_figure(), which settles validity and missing days over all the months,
 * while combined() makes the value from those that have one. stations_ and station_years_ grow
 * together, so one index serves both.
 */
#include "history/year_figures.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/calendar.hpp"
#include "report/daily_values.hpp"

namespace tavrolin {

namespace {

// The value of the year from the months that have one: nullopt when none has.
struct Combined {
  std::optional<WholeNumber> tenths;
  const Figure* extreme = nullptr;  // the month that gave an extreme
};

// Works in whole tenths, and a mean weighs each month alike, whatever its days: 10.0, 11.0 and
// 12.5 sum to 335 tenths, and 335 / 3 rounds to 112, or 11.2. A month whose value gives no tenths
// is left out of the count too. `extreme` points into `months`, so the result must not outlive
// them.
Combined combined(YearRule rule, std::span<const std::optional<Figure>> months) {
  Combined result;
  long long count = 0;
  for (const std::optional<Figure>& month : months) {
    if (!month) continue;
    const std::optional<WholeNumber> tenths = figure_tenths(month->value);
    if (!tenths) continue;
    ++count;
    // The comparisons are strict: when two months tie, the earlier one keeps its date and time.
    const bool beats = !result.tenths || (rule == YearRule::Highest && *tenths > *result.tenths) ||
                       (rule == YearRule::Lowest && *tenths < *result.tenths);
    if (rule == YearRule::Mean || rule == YearRule::Sum) {
      result.tenths = result.tenths.value_or(WholeNumber()) + *tenths;
    } else if (beats) {
      result.tenths = tenths;
      result.extreme = &*month;
    }
  }
  if (rule == YearRule::Mean && count > 0) {
    result.tenths = result.tenths->divided_rounded(static_cast<unsigned long long>(count));
  }
  return result;
}

}  // namespace

YearRule year_rule_of(FigureId id) {
  switch (figure_definition(id).making) {
    case FigureMaking::Mean:
    case FigureMaking::MidRangeMean:
      return YearRule::Mean;
    case FigureMaking::Highest:
      return YearRule::Highest;
    case FigureMaking::Lowest:
      return YearRule::Lowest;
    default:
      return YearRule::Sum;
  }
}

Figure year_figure(FigureId id, FigureRule rule, std::span<const std::optional<Figure>> months,
                   std::span<const int> days_in_months) {
  Figure figure;
  figure.id = id;
  figure.rule = rule;
  figure.valid = !months.empty();
  for (std::size_t m = 0; m < months.size(); ++m) {
    if (!months[m]) {
      figure.missing_days += days_in_months[m];
      figure.valid = false;
      continue;
    }
    figure.missing_days += months[m]->missing_days;
    figure.valid = figure.valid && months[m]->valid;
  }
  const YearRule year_rule = year_rule_of(id);
  const Combined value = combined(year_rule, months);
  if (!value.tenths) {
    figure.valid = false;
    return figure;
  }
  if (value.extreme != nullptr) {
    figure.value = value.extreme->value;
    figure.date = value.extreme->date;
    figure.time = value.extreme->time;
    figure.checks = value.extreme->checks;
  } else {
    // Counts of 3 and 5 sum to 80 tenths, written 8.0; cutting two characters leaves 8.
    figure.value = value.tenths->tenths_text();
    // A count's tenths end in a zero, which its text leaves out.
    if (is_count(id)) figure.value.resize(figure.value.size() - 2);
    for (const std::optional<Figure>& month : months) {
      if (month)
        figure.checks.insert(figure.checks.end(), month->checks.begin(), month->checks.end());
    }
    order_checks(figure.checks);
  }
  return figure;
}

YearFigures::YearFigures(int year, int last_month) : year_(year), last_month_(last_month) {}

std::size_t YearFigures::station_index(const StationTable& table, std::size_t n) {
  for (std::size_t s = 0; s < stations_.nbstations(); ++s) {
    if (stations_.TabIdStations[s] == table.TabIdStations[n] &&
        stations_.kinds[s] == table.kinds[n]) {
      // The name follows the month added last, while the column number stays that of the station's
      // first month.
      stations_.TabNomStations[s] = table.TabNomStations[n];
      return s;
    }
  }
  stations_.TabNomStations.push_back(table.TabNomStations[n]);
  stations_.TabIdStations.push_back(table.TabIdStations[n]);
  stations_.TabNumColStations.push_back(table.TabNumColStations[n]);
  stations_.kinds.push_back(table.kinds[n]);
  station_years_.push_back({stations_.nbstations() - 1, {}});
  return stations_.nbstations() - 1;
}

// A month of another year, past the last month or without a report is passed over.
void YearFigures::add(const ComputedMonth& month) {
  if (month.month.year != year_ || month.month.month < 1 || month.month.month > last_month_ ||
      !month.report) {
    return;
  }
  const auto m = static_cast<std::size_t>(month.month.month - 1);
  computed_[m] = true;
  for (const StationFigures& station : month.figures) {
    const std::size_t s = station_index(month.report->stations, station.station);
    station_years_[s].months[m] = station.figures;
  }
}

std::vector<StationFigures> YearFigures::figures() const {
  std::vector<int> days;
  for (int m = 1; m <= last_month_; ++m) days.push_back(days_in_month(year_, m));
  std::vector<StationFigures> result;
  for (const StationYear& station : station_years_) {
    // The figures of the station's kind, as any of its months lists them.
    const std::vector<Figure>* list = nullptr;
    for (const std::vector<Figure>& month : station.months) {
      if (!month.empty()) list = &month;
    }
    // A station without figures in any month is left out, so an entry's `station`, not its place
    // in the result, is the index into stations().
    if (list == nullptr) continue;
    StationFigures year{station.station, {}};
    for (std::size_t f = 0; f < list->size(); ++f) {
      std::vector<std::optional<Figure>> months;
      for (int m = 0; m < last_month_; ++m) {
        const std::vector<Figure>& month = station.months[static_cast<std::size_t>(m)];
        // Matched by position: the non-empty lists of a station must hold the same figures in the
        // same order.
        months.push_back(month.empty() ? std::nullopt : std::optional<Figure>(month[f]));
      }
      year.figures.push_back(year_figure((*list)[f].id, (*list)[f].rule, months, days));
    }
    result.push_back(std::move(year));
  }
  return result;
}

}  // namespace tavrolin
