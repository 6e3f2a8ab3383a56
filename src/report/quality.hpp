#pragma once

// The checks' findings as the report shows them: each daily value's flag and instant, the
// episodes of the readings to check, and the operator's word on them.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/day_windows.hpp"
#include "extremes/day_walk.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

// Takes the next day of the month walked again, as the walk finishes it.
using CheckedDaySink = std::function<void(ReportDay day)>;
// Walks the month again with `left_out` applied as missing, handing each day to `take` as
// walk_days finishes it: one day of that walk is held at a time.
using WalkWithout =
    std::function<void(std::span<const LeftOutCell> left_out, const CheckedDaySink& take)>;

// Ends the month's checks and settles the days of `report`. When the checks flagged readings as
// errors (a rain counter's aside: its day follows its increments), `walk_without` walks the
// month again with them left out, and each daily value becomes that walk's, the extreme of its
// window's other readings or missing, with the summary's text in `logged` where it differs and
// the readings left out counted. Then each daily value takes the flag of the reading that set it
// (for a stuck sensor, of any reading of its window) and its instant. Nothing without checks;
// without `walk_without` the values stay as the summary's.
void settle_checks(MonthReport& report, const WalkWithout& walk_without = nullptr);

// The cells of the readings flagged as errors that the month's values leave out, in record
// order; the checks finished.
std::vector<LeftOutCell> cells_left_out(const MonthReport& report);

// The findings that are still flags, the operator's word heeded.
std::size_t readings_to_check(const MonthReport& report);

// A reading or a limit of `reading` to the decimals of its readings: "3.1" for a temperature,
// "95" for a humidity; empty for NaN, no figure.
std::string reading_text(double value, Reading reading);

// The note of the operator's entry that settled a finding; empty for none.
std::string_view operator_note(const ReadingChecks& checks, const QcFinding& finding);

// The [[accept]] table that settles an episode, as the configuration file takes it, with an
// empty note to fill in; empty for an episode of records out of order, which no entry settles.
std::string accept_block(const MonthReport& report, const QcEpisode& episode);

// The window a daily value is taken over.
const DayWindow& day_window_of(Quantity quantity);

// The quantity a daily value is read from.
Reading reading_of(Quantity quantity);

// "failed the range test", "failed the rain rise test".
std::string failed_test_text(QcTest test);

// Why the checks flagged a daily value, as the page says it: "error: failed the range test";
// empty when it is not flagged.
std::string flag_reason(const DailyValue& v);

}  // namespace tavrolin
