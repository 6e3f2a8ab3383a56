#include "checks/neighbours.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace tavrolin {

namespace {

constexpr std::int32_t kHoursPerDay = 24;
// Each station is compared with the stations up to this many places from it in the group, so
// that an export of a great many stations costs as many comparisons as stations, not their
// square.
constexpr std::size_t kMostCompared = 8;

std::int32_t day_of(std::int32_t hour) {
  return hour >= 0 ? hour / kHoursPerDay : -((-hour + kHoursPerDay - 1) / kHoursPerDay);
}

// An hour both stations of a pair have, and whether their difference departs from its usual.
struct PairHour {
  std::int32_t hour = 0;
  double difference = 0.0;
  std::size_t at_a = 0, at_b = 0;  // indices into each station's hours
  bool departs = false;
};

std::vector<PairHour> common_hours(const NeighbourSeries& a, const NeighbourSeries& b) {
  std::vector<PairHour> common;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.hours.size() && j < b.hours.size()) {
    if (a.hours[i].hour < b.hours[j].hour) {
      ++i;
    } else if (b.hours[j].hour < a.hours[i].hour) {
      ++j;
    } else {
      common.push_back({a.hours[i].hour, a.hours[i].mean - b.hours[j].mean, i, j});
      ++i;
      ++j;
    }
  }
  return common;
}

double median(std::vector<double>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Day by day, each hour's difference against the median of the latest hours before the day that
// did not depart, as many as kUsualDays hold: a shift that lasts never becomes the usual, and
// its episode lasts as long as it does.
void mark_departures(std::vector<PairHour>& hours, double shift) {
  constexpr std::size_t kUsualHours = std::size_t{kUsualDays} * kHoursPerDay;
  std::vector<double> sound;  // the differences that did not depart, in time order
  std::vector<double> usual;
  for (std::size_t day_first = 0; day_first < hours.size();) {
    const std::int32_t day_start = day_of(hours[day_first].hour) * kHoursPerDay;
    std::size_t day_end = day_first;
    while (day_end < hours.size() && hours[day_end].hour < day_start + kHoursPerDay) ++day_end;
    usual.assign(sound.end() - static_cast<std::ptrdiff_t>(std::min(sound.size(), kUsualHours)),
                 sound.end());
    if (usual.size() < kFewestUsualHours) {
      for (std::size_t k = day_first; k < day_end; ++k) usual.push_back(hours[k].difference);
    }
    const double usual_difference = median(usual);
    for (std::size_t k = day_first; k < day_end; ++k) {
      hours[k].departs = exceeds(hours[k].difference - usual_difference, shift);
      if (!hours[k].departs) sound.push_back(hours[k].difference);
    }
    day_first = day_end;
  }
}

// By series and hour, against how many other stations it was compared, and from how many its
// difference departed: at most the kMostCompared before it and after it, which a byte holds.
struct Tally {
  std::vector<std::vector<std::uint8_t>> compared, departed;
};
static_assert(2 * kMostCompared <= UINT8_MAX);

void compare_pair(std::span<const NeighbourSeries> group, std::size_t a, std::size_t b,
                  Tally& tally) {
  std::vector<PairHour> hours = common_hours(group[a], group[b]);
  mark_departures(hours, std::max(group[a].shift, group[b].shift));
  for (const PairHour& h : hours) {
    ++tally.compared[a][h.at_a];
    ++tally.compared[b][h.at_b];
    tally.departed[a][h.at_a] += h.departs ? 1 : 0;
    tally.departed[b][h.at_b] += h.departs ? 1 : 0;
  }
}

// The runs of consecutive hours departing from every station compared, long enough.
void add_runs(const NeighbourSeries& series, std::size_t s, const Tally& tally,
              std::vector<NeighbourEpisode>& episodes) {
  const auto departs = [&](std::size_t i) {
    return tally.compared[s][i] > 0 && tally.departed[s][i] == tally.compared[s][i];
  };
  for (std::size_t i = 0; i < series.hours.size();) {
    if (!departs(i)) {
      ++i;
      continue;
    }
    std::size_t last = i;
    while (last + 1 < series.hours.size() && departs(last + 1) &&
           series.hours[last + 1].hour == series.hours[last].hour + 1) {
      ++last;
    }
    if (static_cast<double>(last - i + 1) >= series.hours_needed) {
      episodes.push_back({s, i, last});
    }
    i = last + 1;
  }
}

}  // namespace

HourMean hour_mean(std::int32_t hour, double value, std::uint64_t record) {
  if (record > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("a walk of more than 2^32 records");
  }
  return {.mean = value, .hour = hour, .first_record = static_cast<std::uint32_t>(record)};
}

namespace {

constexpr std::size_t kFewestMoreHours = 32;

std::size_t room_after(std::size_t hours) {
  return hours + hours / 4 + kFewestMoreHours;
}

}  // namespace

void make_room_for_an_hour(std::vector<HourMean>& hours) {
  if (hours.size() == hours.capacity()) hours.reserve(room_after(hours.size()));
}

std::size_t hour_means_bytes(std::size_t hours) {
  return room_after(hours) * sizeof(HourMean);
}

std::vector<NeighbourEpisode> neighbour_episodes(std::span<const NeighbourSeries> group) {
  Tally tally;
  for (const NeighbourSeries& series : group) {
    tally.compared.emplace_back(series.hours.size(), 0);
    tally.departed.emplace_back(series.hours.size(), 0);
  }
  for (std::size_t a = 0; a < group.size(); ++a) {
    const std::size_t end = std::min(group.size(), a + 1 + kMostCompared);
    for (std::size_t b = a + 1; b < end; ++b) compare_pair(group, a, b, tally);
  }
  std::vector<NeighbourEpisode> episodes;
  for (std::size_t s = 0; s < group.size(); ++s) add_runs(group[s], s, tally, episodes);
  return episodes;
}

}  // namespace tavrolin
