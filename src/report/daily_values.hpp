#pragma once

// The daily values of the finished days as the report reads them: each quantity of each station
// as the summary shows it, with the hours its window covered and whether it counts for the month.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/station_table.hpp"
#include "extremes/accumulators.hpp"

namespace tavrolin {

// A value whose window has fewer covered hours than this is partial: it is shown, but missing
// for the month's figures.
inline constexpr int kMinimumHoursCovered = 20;

enum class Quantity { TempMin, TempMax, HumMin, HumMax, GustMax, Rain, PressureMin, PressureMax };

// "temp_min", "temp_max", "hum_min", "hum_max", "gust_max", "rain", "pressure_min",
// "pressure_max".
std::string_view quantity_name(Quantity quantity);

// The quantities a station of the kind gives: six for ISS, two for BAR, none for AGR and INT.
std::span<const Quantity> quantities_of(StationKind kind);

struct DailyValue {
  // The value as the summary shows it, in tenths; nullopt when the summary shows " ---- ".
  std::optional<long long> tenths;
  std::string text;  // the summary's "0.0" text; empty when missing
  std::string time;  // legal "hh:nn"; empty for the rain and when missing
  int hours_covered = 0;
  // Set when a quality check of the readings flagged the value as an error: the records leave it
  // out. Nothing sets it yet; the checks of the readings will.
  bool flagged_error = false;

  bool partial() const { return tenths.has_value() && hours_covered < kMinimumHoursCovered; }
  // Present and not partial: the value takes part in the month's figures.
  bool counts() const { return tenths.has_value() && hours_covered >= kMinimumHoursCovered; }
};

DailyValue daily_value(const DayJSet& day, Quantity quantity);

inline constexpr std::size_t kQuantityCount = 8;

// A finished day: its date "dd/mm/yyyy" as the summary shows it, and the daily values of every
// station of the table, worked out once since the figures, the page and the tables all read
// them.
struct ReportDay {
  std::string date;
  std::vector<std::array<DailyValue, kQuantityCount>> values;  // by station, then Quantity

  const DailyValue& value(std::size_t station, Quantity quantity) const {
    return values[station][static_cast<std::size_t>(quantity)];
  }
};

// The day's values from its day-J set, one entry per station of the table.
ReportDay report_day_of(std::string_view date, std::span<const DayJSet> stations);

// True when some day shows a value of the quantity: the summary keeps its column.
bool has_any_value(std::span<const ReportDay> days, std::size_t station, Quantity quantity);

// "dd/mm/yyyy" as "yyyy-mm-dd".
std::string iso_date(std::string_view date);

// Tenths as a decimal text with one decimal: -3 gives "-0.3", 0 gives "0.0".
std::string tenths_text(long long tenths);

}  // namespace tavrolin
