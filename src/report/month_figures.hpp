#pragma once

// The monthly figures of each station over the days summarised, each with its verdict: a mean
// or an extreme is valid with at most 5 missing days in all and at most 3 in a row, a total or a
// count only with none missing. Each figure also names the daily values flagged by the checks
// that it was set by or counts.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/station_table.hpp"
#include "report/daily_values.hpp"
#include "report/figure_table.hpp"
#include "report/whole_number.hpp"

namespace tavrolin {

inline constexpr int kMostMissingDays = 5;
inline constexpr int kMostMissingDaysInARow = 3;

// A flagged daily value that a figure was set by (an extreme) or counts (a mean, a total, a count).
struct FigureCheck {
  std::string date;  // "yyyy-mm-dd"
  std::string time;  // legal "hh:nn"; empty for the rain
  Quantity quantity = Quantity::TempMin;
  Flag flag = Flag::Suspect;
  QcTest test = QcTest::Range;
};

struct Figure {
  FigureId id = FigureId::TempMinMean;
  FigureRule rule = FigureRule::MeanOrExtreme;
  std::string value;  // one decimal, a count as a whole number; empty with no day to use
  std::string date;   // "yyyy-mm-dd" of an extreme or the wettest day, else empty
  std::string time;   // legal "hh:nn" of an extreme, else empty
  int missing_days = 0;
  bool valid = false;
  std::vector<FigureCheck> checks;  // worst first, then by date

  // The worst flag of the daily values behind the figure; None when none is flagged.
  Flag qc() const { return checks.empty() ? Flag::None : checks.front().flag; }
};

// The figure `id` among `figures`; nullptr when it is not there.
const Figure* figure_of(const std::vector<Figure>& figures, FigureId id);

// Puts a figure's checks worst first, then by date and time.
void order_checks(std::vector<FigureCheck>& checks);

struct StationFigures {
  std::size_t station = 0;  // index in the station table
  std::vector<Figure> figures;
};

// The figures of every ISS and BAR station, in the table's order, over `days` (days 1 to N of
// the month, N being all the days summarised).
std::vector<StationFigures> month_figures(const StationTable& stations,
                                          std::span<const ReportDay> days);

// A day's (Tn + Tx) / 2 and its heating and cooling degree days from the base the month's figures
// count them from, one decimal, halves away from zero: each empty unless both extremes are there.
// The month's figures take only the days that count; the day-by-day table shows every day.
struct DayTemperatures {
  std::string mean;
  std::string heating;
  std::string cooling;
};
DayTemperatures day_temperatures(const DailyValue& tn, const DailyValue& tx);

// A figure's value in tenths: "-2.1" gives -21, a count "12" gives 120. Nullopt when empty or
// not of the tables' own form.
std::optional<WholeNumber> figure_tenths(const std::string& value);

// Whole numbers rounded half away from zero; `denominator` is positive.
long long divide_rounded(long long numerator, long long denominator);

// The verdict of a figure whose quantity is missing on the days flagged.
bool is_valid(FigureRule rule, const std::vector<bool>& missing);

}  // namespace tavrolin
