/*
 * Groups sorted findings into episodes in one pass, with a map from each series to its latest
 * episode. Episodes refer to findings by position, so they hold only for the span they were built
 * from.
 */
#include "checks/episodes.hpp"

#include <cmath>
#include <map>
#include <tuple>

#include "checks/reading_checks.hpp"

namespace tavrolin {

namespace {

// What the findings of one episode share.
auto series_key(const QcFinding& f) {
  // An entry counts only once accepted, so flagged findings of a series share one key whatever
  // their `entry` holds.
  return std::make_tuple(f.station, f.reading, f.test, f.accepted() ? f.entry : kNoEntry);
}

bool worse(const QcFinding& a, const QcFinding& b) {
  if (a.flag != b.flag) return a.flag > b.flag;
  return std::abs(a.value - a.limit) > std::abs(b.value - b.limit);
}

}  // namespace

QcEpisodes episodes_of(std::span<const QcFinding> findings) {
  QcEpisodes episodes;
  episodes.of_finding.reserve(findings.size());
  // By series, its last episode; a finding either continues it or starts the next one.
  std::map<decltype(series_key(QcFinding{})), std::uint32_t> open;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const QcFinding& f = findings[i];
    const auto [at, added] = open.try_emplace(series_key(f), 0);
    // Ordinals 4, 5 and 7 of one series give two episodes, 4 to 5 and 7 alone; an ordinal of 0
    // never continues a run.
    const bool continues = !added && f.ordinal != 0 &&
                           findings[episodes.list[at->second].last].ordinal + 1 == f.ordinal;
    if (continues) {
      QcEpisode& episode = episodes.list[at->second];
      episode.last = i;
      ++episode.readings;
      if (worse(f, findings[episode.worst])) episode.worst = i;
    } else {
      // Replaces the placeholder 0 of a new series, or leaves its ended episode behind.
      at->second = static_cast<std::uint32_t>(episodes.list.size());
      episodes.list.push_back({i, i, 1, i});
    }
    episodes.of_finding.push_back(at->second);
  }
  return episodes;
}

}  // namespace tavrolin
