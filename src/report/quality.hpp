#pragma once

// The checks' findings as the report shows them: each daily value's flag and instant, and the
// rows of the table of readings to check.

#include <string>

#include "base/day_windows.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

// Ends the month's checks and gives each daily value of `report` the flag of the reading that
// set it (for a stuck sensor, of any reading of its window) and its instant. Nothing without
// checks.
void settle_checks(MonthReport& report);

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
