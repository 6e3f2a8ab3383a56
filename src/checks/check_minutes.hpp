#pragma once

// The minute arithmetic that the checks' record places and series tests share: days and hours of
// a count of minutes since 1970, before 1970 as well.

#include <cstdint>

#include "base/instant.hpp"

namespace tavrolin {

inline constexpr std::int64_t kMinutesPerDay = Days{1} / Minutes{1};

inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

inline int hour_of(std::int64_t legal_minutes) {
  return static_cast<int>(floor_div(legal_minutes, 60) -
                          floor_div(legal_minutes, kMinutesPerDay) * 24);
}

}  // namespace tavrolin
