#pragma once

// The year's figures of each station from its months' figures: an annual mean is the mean of the
// monthly means, valid only when every month's is; a total or a count the sum, valid only when
// every month's is; an extreme the extreme of the monthly extremes with its date and time, valid
// only when every month's is. An extreme keeps its month's checks, any other figure gathers every
// month's. The missing days of a year's figure are the sum of its months',
// a month without figures counting all its days. A year in progress is judged on January to its
// last month.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/station_table.hpp"
#include "history/months.hpp"
#include "report/month_figures.hpp"
#include "report/whole_number.hpp"

namespace tavrolin {

inline constexpr int kMonthsInYear = 12;

// How a year combines a figure's months: a mean's by their mean, an extreme's by the extreme of
// theirs, any other's by their sum, as the figure table's making of it says.
enum class YearRule { Mean, Sum, Highest, Lowest };

YearRule year_rule_of(FigureId id);

// The year's figure of `id` from its months' figures, one entry per month judged (nullopt: the
// month gave none), `days_in_months` the days of each.
Figure year_figure(FigureId id, FigureRule rule, std::span<const std::optional<Figure>> months,
                   std::span<const int> days_in_months);

// One station of the year: its figures month by month.
struct StationYear {
  std::size_t station = 0;                                // index in YearFigures::stations()
  std::array<std::vector<Figure>, kMonthsInYear> months;  // empty: the month gave none
};

// The months of a year as they come, and the year's figures of them.
class YearFigures {
 public:
  // The year judged on January to `last_month`.
  YearFigures(int year, int last_month);

  // A computed month of the year, in month order.
  void add(const ComputedMonth& month);

  int year() const { return year_; }
  int last_month() const { return last_month_; }
  // The stations of every month, each once, matched by identifier and kind, with the name of the
  // latest month that has them.
  const StationTable& stations() const { return stations_; }
  const std::vector<StationYear>& station_years() const { return station_years_; }
  // The months that gave figures (their export opened and read).
  bool month_computed(int month) const { return computed_[static_cast<std::size_t>(month - 1)]; }

  // The year's figures of every station, in the order of stations().
  std::vector<StationFigures> figures() const;

 private:
  std::size_t station_index(const StationTable& table, std::size_t n);

  int year_;
  int last_month_;
  StationTable stations_;
  std::vector<StationYear> station_years_;
  std::array<bool, kMonthsInYear> computed_{};
};

}  // namespace tavrolin
