#pragma once

#include <string_view>

namespace tavrolin {

// Offset of legal time from UTC in whole hours for the date "dd/mm/yyyy" at the start of `date`:
// 1 in winter, 2 in summer (from the last Sunday of March to the day before the last Sunday of
// October, decided per whole day). Characters 3 and 6 are not examined and anything after the
// 10th is ignored. The day is not checked. Throws RunError `"<piece>" is an invalid integer` for a
// piece that is not an integer and `"<date>" is not a valid date` for a month outside 1-12.
int HiverEteDate(std::string_view date);

// Days from 1 January 1970 to a day of the proleptic Gregorian calendar, for any year. The day
// counts on from the month's start without a check. The month must be 1-12.
long long days_from_civil(long long year, int month, int day);

// Weekday of a day of the proleptic Gregorian calendar, 0 Sunday to 6 Saturday, for any year.
// The day counts on from the month's start without a check: day 0 is the previous month's last
// day and 31/02 lies in March. The month must be 1-12.
int weekday_of(int year, int month, int day);

}  // namespace tavrolin
