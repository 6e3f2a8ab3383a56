#pragma once

// The neighbours test: stations of one export that read the same quantity are compared hour by
// hour. The difference of two stations' hourly means is compared with its usual value, the
// median of the latest differences before that did not depart from theirs; a station whose
// difference from every other station it is compared with departs by more than the shift, for
// enough hours running, is suspect over those hours: with two stations, both are.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "checks/limits.hpp"

namespace tavrolin {

// The readings of one station's quantity over one UTC hour: their mean, taken from the first
// reading on (with one reading, the mean is that reading to the bit), and the record of the
// first. A month of hourly records keeps one of these a reading, and a thousand stations' series
// a month of them: it holds no more than these sixteen bytes.
struct HourMean {
  // While its hour is being filled, the sum of its readings so far; the sum over their count
  // once the hour is closed (close_hour_mean).
  double mean = 0.0;
  std::int32_t hour = 0;  // since 01/01/1970 00 UTC
  // The record's number in the walk: the walk keeps a place for each record it checks, so that
  // no walk that fits in memory numbers 2^32 of them (hour_mean refuses one that would).
  std::uint32_t first_record = 0;
};

// The first reading of an hour, of `record`.
HourMean hour_mean(std::int32_t hour, double value, std::uint64_t record);

// Turns the sum of an hour's `count` readings into their mean, as HourMean holds it once closed.
inline void close_hour_mean(HourMean& hour, std::uint64_t count) {
  if (count > 1) hour.mean /= static_cast<double>(count);
}

// The hours of a series grow by a quarter of what they hold, not by doubling: a series of a
// month's hours then holds at most about a quarter more than it needs, where doubling left up to
// as many again unused in each of a thousand stations' series.
void make_room_for_an_hour(std::vector<HourMean>& hours);

// The most that the hours of a series of `hours` hours take, grown by make_room_for_an_hour.
std::size_t hour_means_bytes(std::size_t hours);

// The usual difference of two stations is taken over the latest hours before the day's that did
// not depart from it, as many as this many days hold. At the start of the walk, while there are
// fewer than kFewestUsualHours of them, the day's own hours count too.
inline constexpr int kUsualDays = 7;
inline constexpr std::size_t kFewestUsualHours = 24;

// The hourly means of one station's quantity, in time order, and its limits.
struct NeighbourSeries {
  std::span<const HourMean> hours;
  double shift = kNoLimit;  // the larger of two stations' is the pair's
  double hours_needed = 6;
};

// A run of hours of a series that departs from the others: indices into its hours, both in.
struct NeighbourEpisode {
  std::size_t series = 0;
  std::size_t first = 0, last = 0;

  bool operator==(const NeighbourEpisode&) const = default;
};

// The episodes of the series of one quantity, by series and then time.
std::vector<NeighbourEpisode> neighbour_episodes(std::span<const NeighbourSeries> group);

}  // namespace tavrolin
