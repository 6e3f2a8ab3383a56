#pragma once

// The checks' findings as the report shows them: each daily value's flag and instant, the
// episodes of the readings to check, and the operator's word on them.

#include <string>

#include "base/day_windows.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

// Ends the month's checks and gives each daily value of `report` the flag
// of the reading that set it (for a stuck sensor, of any reading of its window) and its instant.
// Nothing without checks.
void settle_checks(MonthReport& report);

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
