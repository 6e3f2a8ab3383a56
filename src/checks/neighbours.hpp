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

// The readings of one station's quantity over one UTC hour: their sum, taken from the first
// reading on (with one reading, the sum is that reading to the bit), and the record of the first.
// A month of hourly records keeps one of these a reading, so it holds no more.
struct HourMean {
  std::int32_t hour = 0;  // since 01/01/1970 00 UTC
  std::uint32_t count = 0;
  double sum = 0.0;
  std::uint64_t first_record = 0;

  double mean() const { return sum / count; }
};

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
