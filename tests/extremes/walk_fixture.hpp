#pragma once

// Small exports for the day walk: records at a fixed UTC interval, stamped in legal time, whose
// readings encode the instant, so that each extreme's value and time text tell which record set it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.hpp"
#include "export/export_file.hpp"
#include "export/station_table.hpp"
#include "extremes/day_walk.hpp"
#include "samplegen/samplegen.hpp"
#include "support/export_text.hpp"

namespace tavrolin::test {

// Readings of "ISS Up" rise with time, those of "ISS Down" fall; "BAR P" rises.
inline constexpr std::size_t kUp = 1;
inline constexpr std::size_t kDown = 28;
inline constexpr std::size_t kBar = 55;
inline constexpr std::size_t kCellCount = 57;

inline std::string export_header() {
  std::vector<std::string> cells(kCellCount);
  cells[kUp] = "ISS Up";
  cells[kUp + 1] = "U";
  cells[kDown] = "ISS Down";
  cells[kDown + 1] = "D";
  cells[kBar] = "BAR P";
  cells[kBar + 1] = "P";
  std::string text = join_cells(cells) + "\r\n";
  for (int i = 2; i <= 7; ++i) text += "header line " + std::to_string(i) + "\r\n";
  return text;
}

// The reading every station cell of a record holds: minutes since 2024-01-01 00:00 UTC.
inline double reading_at_utc(std::int64_t utc) {
  return static_cast<double>((utc - samplegen::seconds_from_civil({2024, 1, 1, 0, 0, 0})) / 60);
}
inline double reading_at(std::string_view legal_stamp) {
  return reading_at_utc(utc_of(legal_stamp));
}

using Edit = std::function<void(std::int64_t utc, std::vector<std::string>& cells)>;

// Records from legal stamp `from` (inclusive) to `to` (exclusive), one every `step` seconds of UTC.
inline std::string records(std::string_view from, std::string_view to, int step,
                           const Edit& edit = {}) {
  std::string text;
  for (std::int64_t utc = utc_of(from); utc < utc_of(to); utc += step) {
    const double v = reading_at_utc(utc);
    const auto number = [](double x) { return std::to_string(static_cast<long long>(x)); };
    std::vector<std::string> cells(kCellCount);
    cells[0] = legal_stamp_of(utc);
    for (std::size_t offset : {0, 1, 18, 26}) {
      cells[kUp + offset] = number(v);
      cells[kDown + offset] = number(-v);
    }
    cells[kBar] = number(v);
    if (edit) edit(utc, cells);
    text += join_cells(cells) + "\r\n";
  }
  return text;
}

struct FinishedDay {
  std::string date;
  std::vector<DayJSet> stations;  // in station-line order: Up, Down, P
  const DayJSet& up() const { return stations[0]; }
  const DayJSet& down() const { return stations[1]; }
  const DayJSet& bar() const { return stations[2]; }
};

struct WalkOutcome {
  WalkResult result;
  std::vector<FinishedDay> days;
  long previous_cut_short = 0;  // the previous export's last line left out as cut short
};

inline WalkOutcome walk_once(const std::string& previous, const std::string& reference,
                             const std::optional<std::string>& next, int NbJourLect,
                             YearMonth month, bool count_coverage,
                             const ReadAheadSettings& reference_ahead,
                             const ReadAheadSettings& previous_ahead, bool previous_from_end) {
  ExportFile previous_file("previous.txt", ByteSource(previous));
  ExportFile reference_file("reference.txt", ByteSource(reference));
  ExportFile next_file =
      next ? ExportFile("next.txt", ByteSource(*next)) : ExportFile("next.txt", ByteSource());
  const StationTable stations = read_station_line(previous_file);
  WalkOutcome outcome;
  outcome.result = walk_days(
      stations,
      {previous_file, reference_file, next_file.is_open() ? &next_file : nullptr, reference_ahead,
       previous_ahead, previous_from_end},
      month, NbJourLect,
      [&](std::string_view date, std::span<const DayJSet> day) {
        outcome.days.push_back({std::string(date), {day.begin(), day.end()}});
      },
      count_coverage);
  outcome.previous_cut_short = previous_file.cut_short_line();
  return outcome;
}

// How the walk finds the previous month's evening: from the end of its export, and through the
// whole of it, which must agree; or through the whole of it alone, for what only that search
// sees (a record before the evening).
enum class PreviousSearch { FromEndAsWhole, WholeFile };

// Walks the exports' text as the run walks its files, for days 1 to NbJourLect of `month`; no
// next-month text is a next-month export that did not open. With `count_coverage` the walk counts
// the hours each daily value covers. Every walk runs twice: on the walk's own thread, and with the
// reference export read ahead by two workers in chunks of a few lines and the previous-month
// export searched by three in chunks of a few records, which must finish the same days, or end
// with the same error at the same line; and, the previous month's evening found from the end of
// its export, a third time through the whole of it, which must do the same.
inline WalkOutcome walk(const std::string& previous, const std::string& reference,
                        const std::optional<std::string>& next, int NbJourLect, YearMonth month,
                        bool count_coverage = false,
                        PreviousSearch search = PreviousSearch::FromEndAsWhole) {
  const bool from_end = search == PreviousSearch::FromEndAsWhole;
  const auto outcome_of = [&](const ReadAheadSettings& reference_ahead,
                              const ReadAheadSettings& previous_ahead, bool previous_from_end,
                              std::string& error) {
    try {
      return walk_once(previous, reference, next, NbJourLect, month, count_coverage,
                       reference_ahead, previous_ahead, previous_from_end);
    } catch (const RunError& e) {
      error = e.diagnostic();
      return WalkOutcome{};
    }
  };
  std::string error;
  const WalkOutcome outcome = outcome_of({}, {}, from_end, error);
  const auto expect_same = [&](const WalkOutcome& other, const std::string& other_error,
                               const char* how) {
    EXPECT_EQ(other_error, error) << how;
    EXPECT_EQ(other.result.days_closed, outcome.result.days_closed) << how;
    EXPECT_EQ(other.result.complete, outcome.result.complete) << how;
    EXPECT_EQ(other.result.ended_early, outcome.result.ended_early) << how;
    EXPECT_EQ(other.result.lacked_next, outcome.result.lacked_next) << how;
    EXPECT_EQ(other.days.size(), outcome.days.size()) << how;
    EXPECT_EQ(other.previous_cut_short, outcome.previous_cut_short) << how;
    for (std::size_t d = 0; d < std::min(other.days.size(), outcome.days.size()); ++d) {
      EXPECT_EQ(other.days[d].date, outcome.days[d].date) << how;
      EXPECT_TRUE(other.days[d].stations == outcome.days[d].stations) << how << ", day " << d;
    }
  };
  std::string error_ahead;
  expect_same(outcome_of({2, 700}, {3, 1000}, from_end, error_ahead), error_ahead, "read ahead");
  if (from_end) {
    std::string error_whole;
    expect_same(outcome_of({}, {}, false, error_whole), error_whole, "whole previous export");
  }
  if (!error.empty()) {
    // The walk's own error again, for the test to look at.
    walk_once(previous, reference, next, NbJourLect, month, count_coverage, {}, {}, from_end);
  }
  return outcome;
}

}  // namespace tavrolin::test
