#pragma once

// The station's own averages of each calendar month over the years before the one shown: mean Tn,
// Tx and (Tn + Tx) / 2, rain, and days of rain of 1 mm or more, each over the years whose month
// gave that figure valid. Shown from two years on; never called a normal, which takes thirty.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "history/months.hpp"
#include "report/averages.hpp"
#include "report/month_figures.hpp"
#include "report/whole_number.hpp"

namespace tavrolin {

inline constexpr int kFewestAverageYears = 2;

// The figures the averages are taken of.
inline constexpr std::array kAveragedFigures = {FigureId::TempMinMean, FigureId::TempMaxMean,
                                                FigureId::TempMean, FigureId::RainTotal,
                                                FigureId::RainDays1mm};

class StationAverages {
 public:
  // A computed month: its valid figures of kAveragedFigures are kept when it stands for its
  // calendar month (stands_for_its_calendar_month).
  void add(const ComputedMonth& month);

  // The average of the figure over the years before `year` for the station's calendar `month`:
  // nullopt with fewer than kFewestAverageYears years.
  std::optional<StationAverage> average(const std::string& station_id, StationKind kind, int month,
                                        FigureId id, int year) const;

  // The averages of kAveragedFigures, in that order, that the station has for its calendar
  // `month` over the years before `year`.
  std::vector<FigureAverage> averages_of(const std::string& station_id, StationKind kind, int month,
                                         int year) const;

  // Each station's averages of the report's calendar month over the years before the report's,
  // by station of its table; empty when no station has any.
  std::vector<std::vector<FigureAverage>> of_month(const MonthReport& report) const;

 private:
  using Key = std::pair<std::string, int>;  // identifier, kind
  // By station, calendar month - 1 and figure of kAveragedFigures: each year's value.
  std::map<Key, std::array<std::array<std::map<int, WholeNumber>, kAveragedFigures.size()>, 12>>
      values_;
};

}  // namespace tavrolin
