#pragma once

// The names of a month's files in the folder of a run: the logger's export "Quarn_YYYY-MM.txt"
// and the summary "Tavrolin_YYYY-MM.csv", built here and, for an export found in a folder, read
// back here, so that the two never disagree.

#include <optional>
#include <string>
#include <string_view>

#include "base/calendar.hpp"

namespace tavrolin {

// `folder` (ending with '/', or empty) followed by the month's export name.
std::string export_file_name(std::string_view folder, YearMonth month);

// `folder` (ending with '/', or empty) followed by the month's summary name.
std::string summary_file_name(std::string_view folder, YearMonth month);

// How an export is named, for a person: "Quarn_YYYY-MM.txt".
std::string export_name_pattern();

// The month of an export's name without its folder; nullopt for any other name, a month
// outside 01-12 or a year of other than four digits included.
std::optional<YearMonth> export_month(std::string_view name);

}  // namespace tavrolin
