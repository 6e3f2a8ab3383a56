#pragma once

#include <optional>
#include <string_view>

namespace tavrolin {

// Reads one station cell: every space removed, then "----" is a missing reading (nullopt), and
// anything else must be a decimal number with '.' as the only decimal point (optional sign,
// digits, optional exponent; characters below code 33 ignored at both ends). No locale plays a
// part. Throws RunError `"<cleaned text>" is an invalid float`.
std::optional<double> read_station_value(std::string_view cell);

}  // namespace tavrolin
