#pragma once

// The checks' findings as the report shows them: each daily value's flag and instant, and the
// rows of the table of readings to check.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/day_windows.hpp"
#include "extremes/day_walk.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

// The days of the month walked again with `left_out` applied as missing, as walk_days gives
// them.
using WalkWithout = std::function<std::vector<ReportDay>(std::span<const LeftOutCell> left_out)>;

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
