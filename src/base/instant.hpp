#pragma once

// Time as the program counts it: whole minutes, hours and days as types, a point on the UTC line,
// the same count on the logger's legal clock, and a record's instant, which is both at once. A
// count of minutes is never a bare integer that a reader must guess to be legal or UTC: the
// windows, the walk's limits, the coverage and the checks all place records through these.

#include <chrono>
#include <cstdint>
#include <ratio>

namespace tavrolin {

using Minutes = std::chrono::duration<std::int64_t, std::ratio<60>>;
using Hours = std::chrono::duration<std::int64_t, std::ratio<3600>>;
using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;
// An offset of the legal clock from UTC, small enough to be kept for every record.
using OffsetHours = std::chrono::duration<std::int8_t, std::ratio<3600>>;

// Minutes since 01/01/1970 00:00 UTC.
using UtcMinutes = std::chrono::time_point<std::chrono::system_clock, Minutes>;
// Minutes since 01/01/1970 00:00 on the legal clock: a stamp as the logger wrote it.
using LegalMinutes = std::chrono::time_point<std::chrono::local_t, Minutes>;

// 00:00 of a day counted from 01/01/1970, on either clock.
constexpr UtcMinutes utc_midnight(std::int64_t day) {
  return UtcMinutes{Days{day}};
}
constexpr LegalMinutes legal_midnight(std::int64_t day) {
  return LegalMinutes{Days{day}};
}

// The day, counted from 01/01/1970, that a time falls on; days before 1970 are negative.
template <class Clock>
constexpr std::int64_t day_of(std::chrono::time_point<Clock, Minutes> t) {
  return std::chrono::floor<Days>(t.time_since_epoch()).count();
}

// Minutes past midnight of that day, 0 to 1439.
template <class Clock>
constexpr Minutes minute_of_day(std::chrono::time_point<Clock, Minutes> t) {
  return t.time_since_epoch() - std::chrono::floor<Days>(t.time_since_epoch());
}

// A record's instant: the legal stamp it carries and the offset of legal time from UTC it was
// read with.
struct Instant {
  LegalMinutes legal;
  OffsetHours offset{0};

  constexpr UtcMinutes utc() const { return UtcMinutes{legal.time_since_epoch() - offset}; }
  bool operator==(const Instant&) const = default;
};

}  // namespace tavrolin
