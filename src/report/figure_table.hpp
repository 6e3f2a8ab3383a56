#pragma once

// The monthly figures, the one table of them: each figure's code, its label, how it is made of
// which daily values, its threshold, and from those its unit, its verdict's rule and how a year
// combines it. The month's figures, the year's, the records, the page, the tables and the
// workbook all read it.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "export/station_kind.hpp"

namespace tavrolin {

// The figures, in the order a station of their kind gives them: ISS from TempMinMean to
// GustMaxHighest, BAR from PressureMinLowest to PressureMean.
enum class FigureId {
  TempMinMean,
  TempMaxMean,
  TempMean,
  TempMaxHighest,
  TempMinLowest,
  TempMinHighest,
  TempMaxLowest,
  RainTotal,
  RainWettest,
  RainDays1mm,
  RainDays10mm,
  DaysTxGe25,
  DaysTxGe30,
  DaysTnGe20,
  DaysTnLt0,
  DaysTxLt0,
  HeatingDegreeDays,
  CoolingDegreeDays,
  HumMinLowest,
  GustMaxHighest,
  PressureMinLowest,
  PressureMaxHighest,
  PressureMean,
};

inline constexpr std::size_t kFigureCount = static_cast<std::size_t>(FigureId::PressureMean) + 1;

// How a figure is made of its daily values.
enum class FigureMaking {
  Mean,          // of the days' values
  MidRangeMean,  // of (a + b) / 2 over the days having both
  Highest,       // the first day of the highest value, with its time when the quantity has one
  Lowest,
  Total,
  DaysAtLeast,  // the days whose value is at least the threshold
  DaysBelow,    // the days whose value is below it
  // Degree days over the days having both extremes: the sum of the threshold less (Tn + Tx) / 2,
  // or of (Tn + Tx) / 2 less the threshold, where positive.
  DegreeDaysBelow,
  DegreeDaysAbove,
};

struct FigureDefinition {
  FigureId id;
  std::string_view name;  // the tables' code: "temp_min_mean"
  // The page's label; a figure with a threshold names it after these words, a count with the
  // comparison its making makes ("Days with Tx ≥ 25.0").
  std::string_view label;
  FigureMaking making;
  Quantity of;  // the daily values it is made of
  // The second series of a mid-range mean or of degree days; else the same as `of`.
  Quantity and_of;
  long long threshold_tenths = 0;  // a count's edge, the degree days' base
};

// By FigureId.
inline constexpr std::array<FigureDefinition, kFigureCount> kFigures{{
    {FigureId::TempMinMean, "temp_min_mean", "Mean of the daily minima", FigureMaking::Mean,
     Quantity::TempMin, Quantity::TempMin},
    {FigureId::TempMaxMean, "temp_max_mean", "Mean of the daily maxima", FigureMaking::Mean,
     Quantity::TempMax, Quantity::TempMax},
    {FigureId::TempMean, "temp_mean", "Mean of (Tn + Tx) / 2", FigureMaking::MidRangeMean,
     Quantity::TempMin, Quantity::TempMax},
    {FigureId::TempMaxHighest, "temp_max_highest", "Highest maximum", FigureMaking::Highest,
     Quantity::TempMax, Quantity::TempMax},
    {FigureId::TempMinLowest, "temp_min_lowest", "Lowest minimum", FigureMaking::Lowest,
     Quantity::TempMin, Quantity::TempMin},
    {FigureId::TempMinHighest, "temp_min_highest", "Highest minimum", FigureMaking::Highest,
     Quantity::TempMin, Quantity::TempMin},
    {FigureId::TempMaxLowest, "temp_max_lowest", "Lowest maximum", FigureMaking::Lowest,
     Quantity::TempMax, Quantity::TempMax},
    {FigureId::RainTotal, "rain_total", "Rain total", FigureMaking::Total, Quantity::Rain,
     Quantity::Rain},
    {FigureId::RainWettest, "rain_wettest", "Wettest day", FigureMaking::Highest, Quantity::Rain,
     Quantity::Rain},
    {FigureId::RainDays1mm, "rain_days_1mm", "Days with rain", FigureMaking::DaysAtLeast,
     Quantity::Rain, Quantity::Rain, 10},
    {FigureId::RainDays10mm, "rain_days_10mm", "Days with rain", FigureMaking::DaysAtLeast,
     Quantity::Rain, Quantity::Rain, 100},
    {FigureId::DaysTxGe25, "days_tx_ge_25", "Days with Tx", FigureMaking::DaysAtLeast,
     Quantity::TempMax, Quantity::TempMax, 250},
    {FigureId::DaysTxGe30, "days_tx_ge_30", "Days with Tx", FigureMaking::DaysAtLeast,
     Quantity::TempMax, Quantity::TempMax, 300},
    {FigureId::DaysTnGe20, "days_tn_ge_20", "Days with Tn", FigureMaking::DaysAtLeast,
     Quantity::TempMin, Quantity::TempMin, 200},
    {FigureId::DaysTnLt0, "days_tn_lt_0", "Days with Tn", FigureMaking::DaysBelow,
     Quantity::TempMin, Quantity::TempMin, 0},
    {FigureId::DaysTxLt0, "days_tx_lt_0", "Days with Tx", FigureMaking::DaysBelow,
     Quantity::TempMax, Quantity::TempMax, 0},
    {FigureId::HeatingDegreeDays, "heating_degree_days", "Heating degree days, base",
     FigureMaking::DegreeDaysBelow, Quantity::TempMin, Quantity::TempMax, 180},
    {FigureId::CoolingDegreeDays, "cooling_degree_days", "Cooling degree days, base",
     FigureMaking::DegreeDaysAbove, Quantity::TempMin, Quantity::TempMax, 180},
    {FigureId::HumMinLowest, "hum_min_lowest", "Lowest humidity", FigureMaking::Lowest,
     Quantity::HumMin, Quantity::HumMin},
    {FigureId::GustMaxHighest, "gust_max_highest", "Highest gust", FigureMaking::Highest,
     Quantity::GustMax, Quantity::GustMax},
    {FigureId::PressureMinLowest, "pressure_min_lowest", "Lowest sea-level pressure",
     FigureMaking::Lowest, Quantity::PressureMin, Quantity::PressureMin},
    {FigureId::PressureMaxHighest, "pressure_max_highest", "Highest sea-level pressure",
     FigureMaking::Highest, Quantity::PressureMax, Quantity::PressureMax},
    {FigureId::PressureMean, "pressure_mean", "Mean of (min + max) / 2", FigureMaking::MidRangeMean,
     Quantity::PressureMin, Quantity::PressureMax},
}};

constexpr const FigureDefinition& figure_definition(FigureId id) {
  return kFigures[static_cast<std::size_t>(id)];
}

// The figure's name in the month table: "temp_min_mean", ...
constexpr std::string_view figure_name(FigureId id) {
  return figure_definition(id).name;
}

// How a figure is judged: a mean or an extreme tolerates a few missing days, a total or a count
// none.
enum class FigureRule { MeanOrExtreme, TotalOrCount };

constexpr FigureRule figure_rule(FigureId id) {
  switch (figure_definition(id).making) {
    case FigureMaking::Mean:
    case FigureMaking::MidRangeMean:
    case FigureMaking::Highest:
    case FigureMaking::Lowest:
      return FigureRule::MeanOrExtreme;
    default:
      return FigureRule::TotalOrCount;
  }
}

// A count of days: a whole number, not in tenths.
constexpr bool is_count(FigureId id) {
  const FigureMaking making = figure_definition(id).making;
  return making == FigureMaking::DaysAtLeast || making == FigureMaking::DaysBelow;
}

// Whether the figure compares its values with a threshold, which its label names.
constexpr bool has_threshold(FigureId id) {
  const FigureMaking making = figure_definition(id).making;
  return is_count(id) || making == FigureMaking::DegreeDaysBelow ||
         making == FigureMaking::DegreeDaysAbove;
}

// Whether a station of the kind gives the figure: it gives the values it is made of.
constexpr bool gives(StationKind kind, FigureId id) {
  return gives(kind, figure_definition(id).of) && gives(kind, figure_definition(id).and_of);
}

// How a figure reads for a person: its label with its threshold ("Days with Tx ≥ 25.0"), the
// unit its threshold is in if any, and the unit of its value.
struct FigureLabel {
  std::string label;
  std::string_view label_unit;
  std::string_view unit;
};
FigureLabel figure_label(FigureId id);

// The label as a row of figures heads it, with the unit of its threshold: "Days with Tx ≥ 25.0
// °C", "Highest gust".
std::string figure_heading(FigureId id);

// The label as words within a sentence, its first letter small: "mean of (Tn + Tx) / 2".
std::string figure_words(FigureId id);

// The figure whose code is `name`.
std::optional<FigureId> figure_named(std::string_view name);

}  // namespace tavrolin
