#pragma once

// The daily values of the finished days as the report reads them: each quantity of each station
// as the summary shows it, with the hours its window covered and whether it counts for the month.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checks/limits.hpp"
#include "export/station_table.hpp"
#include "extremes/accumulators.hpp"
#include "report/short_text.hpp"
#include "report/whole_number.hpp"

namespace tavrolin {

// A value whose window has fewer covered hours than this is partial: it is shown, but missing
// for the month's figures.
inline constexpr int kMinimumHoursCovered = 20;

// "hh:nn", and an instant "yyyy-mm-ddThh:nn+hh:00" of any year an int holds.
inline constexpr std::size_t kTimeLength = 5;
inline constexpr std::size_t kInstantLength = 31;

struct DailyValue {
  // The value as the summary shows it, in tenths, whatever its magnitude; nullopt when the
  // summary shows " ---- ".
  std::optional<WholeNumber> tenths;
  std::string text;             // the summary's "0.0" text; empty when missing
  ShortText<kTimeLength> time;  // legal "hh:nn"; empty for the rain and when missing
  int hours_covered = 0;
  // With the checks: the number of the record it was read from, the flag of that reading (or,
  // for a stuck sensor, of any reading of its window) with the test that gave it, and the instant,
  // ISO 8601 with its legal offset; empty for the rain and when missing.
  std::uint64_t record = 0;
  Flag qc = Flag::None;
  QcTest qc_test = QcTest::Range;  // the test the flag comes from; unused without a flag
  ShortText<kInstantLength> datetime;
  // Where the report's value or its time is not the one the summary shows (the readings flagged
  // as errors left out of its window, or the rain of a day whose counter the checks followed
  // through a fault): the summary's text and time, empty where the summary shows none; both
  // empty where the two are the same.
  std::string logged;
  ShortText<kTimeLength> logged_time;
  bool differs_from_summary() const { return !logged.empty() || !logged_time.empty(); }
  // The readings of its window flagged as errors and left out of it.
  int left_out = 0;
  // Flagged by the checks as an error: the station's records leave it out.
  bool flagged_error() const { return qc == Flag::Error; }

  bool partial() const { return tenths.has_value() && hours_covered < kMinimumHoursCovered; }
  // Present and not partial: the value takes part in the month's figures.
  bool counts() const { return tenths.has_value() && hours_covered >= kMinimumHoursCovered; }
};

DailyValue daily_value(const DayJSet& day, Quantity quantity);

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

// True when the summary shows a value of the quantity on some day: it keeps its column.
bool has_any_value(std::span<const ReportDay> days, std::size_t station, Quantity quantity);

// "dd/mm/yyyy" as "yyyy-mm-dd".
std::string iso_date(std::string_view date);

}  // namespace tavrolin
