#pragma once

// The climatological day walk: reads the previous, the reference and the next month's exports
// once, in file order, and cuts their records into the days of the reference month, each
// quantity over its own UTC window, starting, applying and rolling over the accumulators.

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/calendar.hpp"
#include "base/day_windows.hpp"
#include "base/instant.hpp"
#include "export/chunk_pipeline.hpp"
#include "extremes/accumulators.hpp"

namespace tavrolin {

class ExportFile;
class ReadingChecks;
struct StationTable;

// Receives each finished day: its date "dd/mm/yyyy" and its day-J set, one entry per station.
using DaySink = std::function<void(std::string_view DateCour, std::span<const DayJSet> day)>;

struct WalkFiles {
  ExportFile& previous;   // standing just after its station line
  ExportFile& reference;  // unread
  ExportFile* next;       // unread; nullptr when it did not open
  // How the reference and the previous-month exports are read ahead on other threads (the run's
  // budget gives the threads); by default they are not.
  std::optional<ReadAheadSettings> reference_ahead{};
  std::optional<ReadAheadSettings> previous_ahead{};
  // Whether the previous month's evening is found from the end of its export, as it is unless a
  // test compares it with the search through the whole file.
  bool previous_from_end = true;
};

struct WalkResult {
  int days_closed = 0;
  // False when a file ended before a limit that the walk needed: days after days_closed are not
  // summarised, and `ended_early` names the file that ran out.
  bool complete = true;
  std::string ended_early;
  // True when the walk ran out on the last day past 18 UTC without a next-month file: the
  // records it lacked are the ones the next-month file would have held.
  bool lacked_next = false;
};

// A reading cell the walk applies as if it held no reading: cell `column` of record `record`, the
// records numbered as the checks number them, 0 for the first the walk reads.
struct LeftOutCell {
  std::uint64_t record = 0;
  std::size_t column = 0;

  auto operator<=>(const LeftOutCell&) const = default;
};

// Cuts the records into climatological days 1 to NbJourLect of the reference month `month` and
// hands each finished day to `sink`, under that day's own date. Each window holds the records
// stamped inside it whatever the records around it: after an outage the days go on under their
// own dates, a window without records gives the sentinel. With `count_coverage` the walk also
// counts the hours of each window that had a reading (DayJSet::coverage). With `checks` every
// record the walk reads, in every phase and every export, is handed to them with its file and
// line, each extreme keeps the number they gave its record, and each finished day's temperatures
// go through their consistency test; the walk and its days are otherwise the same.
// The cells of `left_out`, in order and each once, are applied as missing, and each extreme
// keeps the number of its record; a record that has none costs one comparison.
// Throws RunError, located at the file and line being read, when a cell does not convert, a
// record's date included (see require_calendar_stamp).
WalkResult walk_days(const StationTable& stations, WalkFiles files, YearMonth month, int NbJourLect,
                     const DaySink& sink, bool count_coverage = false,
                     ReadingChecks* checks = nullptr, std::span<const LeftOutCell> left_out = {});

// A record's place as the walk's limits test it: its legal minutes since 01/01/1970 less its
// date's whole-day offset, UTC but on the nights of the clock changes.
UtcMinutes walked_minutes(std::int64_t legal_minutes);

// The places [from, to) of the records a window of day J holds as the walk cuts it, its records in
// time order: its 06 and 18 UTC limits one minute early, so that a record stamped hh:59 opens the
// next window, except the previous month's 18 UTC, which starts day 1 at the full hour. (The walk
// leaves the next month's records before 24 UTC out of the month's last day, which its window
// here holds.) Days are counted from 01/01/1970, `day_1` the reference month's first.
struct WalkedWindow {
  UtcMinutes from, to;
};
WalkedWindow walked_window(const DayWindow& window, std::int64_t day_J, std::int64_t day_1);

}  // namespace tavrolin
