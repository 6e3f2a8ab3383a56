#pragma once

// The units the report and its pages show beside values, each written once: the quantities'
// descriptions (export/station_kind.hpp) name theirs from here.

#include <string_view>

namespace tavrolin {

inline constexpr std::string_view kCelsius = "°C";
inline constexpr std::string_view kMillimetres = "mm";
inline constexpr std::string_view kHectopascals = "hPa";
inline constexpr std::string_view kKilometresPerHour = "km/h";
inline constexpr std::string_view kPercent = "%";
inline constexpr std::string_view kDays = "days";
// Degree days: degrees Celsius times days.
inline constexpr std::string_view kDegreeDays = "°C·d";

}  // namespace tavrolin
