#pragma once

// The findings as an operator reads them: runs of flagged readings, one per fault, rather than
// one line per reading of a sensor stuck for hours.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavrolin {

struct QcFinding;

// An episode is a run of findings of one station, quantity and test, settled alike (flagged, or
// accepted by the same entry), each about the reading that comes next in that station's
// quantity after the one before: a reading between them that passed, failed another test or
// was accepted ends the run. A record out of order is of no station and quantity, the record
// after it next; a day's consistency, being no run of readings, is an episode of its own.
struct QcEpisode {
  std::size_t first = 0;     // the index of its first finding
  std::size_t last = 0;      // of its last
  std::size_t readings = 0;  // the findings it holds
  // The worst of them: the worst flag, then the value farthest from its limit, the first of a tie.
  std::size_t worst = 0;
};

struct QcEpisodes {
  std::vector<QcEpisode> list;            // in the order of their first finding
  std::vector<std::uint32_t> of_finding;  // by finding, the index of its episode in `list`
};

// The episodes of findings in file order, one per reading, as ReadingChecks::finish() leaves
// them.
QcEpisodes episodes_of(std::span<const QcFinding> findings);

}  // namespace tavrolin
