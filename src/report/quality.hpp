#pragma once

// The checks' findings as the report shows them: each daily value's flag and instant, and the
// rows of the table of readings to check.

#include "report/month_report.hpp"

namespace tavrolin {

// Ends the month's checks and gives each daily value of `report` the flag of the reading that
// set it (for a stuck sensor, of any reading of its window) and its instant. Nothing without
// checks.
void settle_checks(MonthReport& report);

// The quantity a daily value is read from.
Reading reading_of(Quantity quantity);

}  // namespace tavrolin
