#pragma once

// The offset of the records' legal time from UTC, by whole day.

#include <string_view>

namespace tavrolin {

// Offset of legal time from UTC in whole hours for the date "dd/mm/yyyy" at the start of `date`:
// 1 in winter, 2 in summer (from the last Sunday of March to the day before the last Sunday of
// October, decided per whole day). Characters 3 and 6 are not examined and anything after the
// 10th is ignored. The day is not checked. Throws RunError `"<piece>" is an invalid integer` for a
// piece that is not an integer and `"<date>" is not a valid date` for a month outside 1-12.
int HiverEteDate(std::string_view date);

}  // namespace tavrolin
