#pragma once

#include <cmath>
#include <optional>
#include <string_view>

namespace tavrolin {

// Reads one station cell: every space removed, then "----" is a missing reading (nullopt), and
// anything else must be a decimal number with '.' as the only decimal point (optional sign,
// digits, optional exponent; characters below code 33 ignored at both ends). No locale plays a
// part. Throws RunError `"<cleaned text>" is an invalid float`.
std::optional<double> read_station_value(std::string_view cell);

namespace detail {
// The cell read as a number when it is one as it stands (no space, nothing to trim); NaN, which
// no accepted text gives, otherwise.
double read_plain_number(std::string_view cell) noexcept;
// Any other cell: spaces, characters to trim, the missing marker (NaN), a bad cell (throws).
double read_unusual_cell(std::string_view cell);
}  // namespace detail

// Inline, and built from plain doubles only, so that the usual cell's reading stays in a
// register in the caller: a std::optional made in another unit, or merged from two, goes
// through memory and is read back at once, a stall on every cell.
inline std::optional<double> read_station_value(std::string_view cell) {
  double value = detail::read_plain_number(cell);
  if (std::isnan(value)) value = detail::read_unusual_cell(cell);
  if (std::isnan(value)) return std::nullopt;
  return value;
}

}  // namespace tavrolin
