/*
 * Settles a month's findings once the walk is over: finish() joins those of the record places and
 * of the testers, passes them through the series, applies the accepts, then builds the index and
 * the episodes. The marks in `matched_`, sized there, are what unmatched_entries() reads, so it is
 * asked after finish().
 */
#include <algorithm>
#include <exception>
#include <utility>

#include "checks/reading_checks.hpp"

namespace tavrolin {

// Each finding in the span of an [[accept]] of its test is no longer a flag, but an operator's
// own error; `matched` marks the accepts that settled one.
void ReadingChecks::accept(std::vector<QcFinding>& found, std::vector<bool>& matched) const {
  if (series_.word().accepts.empty()) return;
  for (QcFinding& f : found) {
    if (f.about_record() || f.test == QcTest::Operator || !places_[f.record].stamped()) continue;
    const std::int64_t utc = places_[f.record].utc_minutes();
    for (std::size_t e = 0; e < series_.word().accepts.size(); ++e) {
      const OperatorEntry& entry = series_.word().accepts[e];
      if (!entry.covers(series_.station_id(f.station), f.reading, utc)) continue;
      if (entry.test && *entry.test != f.test) continue;
      f.flag = Flag::None;
      f.entry = static_cast<std::uint32_t>(e);
      matched[e] = true;
      // The first accept that covers a finding settles it; a later one that overlaps stays
      // unmatched unless it settles another finding.
      break;
    }
  }
}

std::vector<std::string> ReadingChecks::unmatched_entries() const {
  std::vector<std::string> named;
  const std::size_t accepts = series_.word().accepts.size();
  for (std::size_t e = 0; e < matched_.size(); ++e) {
    if (matched_[e]) continue;
    const bool accept = e < accepts;
    // Accepts come first in `matched_`, then rejects: with 2 accepts, position 3 is rejects[1].
    const OperatorEntry& entry =
        accept ? series_.word().accepts[e] : series_.word().rejects[e - accepts];
    named.push_back(std::string(accept ? "accept" : "reject") + " at " + entry.where);
  }
  return named;
}

void ReadingChecks::finish() {
  if (!batches_.started()) settle();
  std::vector<QcFinding> found = places_.take_findings();
  std::vector<QcFinding> tested = batches_.finish();
  found.insert(found.end(), tested.begin(), tested.end());
  series_.finish(found);
  const OperatorWord& word = series_.word();
  matched_.assign(word.accepts.size() + word.rejects.size(), false);
  accept(found, matched_);
  for (const QcFinding& f : found) {
    // An operator finding's `entry` counts among the rejects, hence the shift past the accepts.
    if (f.test == QcTest::Operator) matched_[word.accepts.size() + f.entry] = true;
  }
  index_ = FindingsIndex(std::move(found), places_);
  // Episodes hold positions in the index's sorted findings, so the index is built first.
  episodes_ = episodes_of(index_.findings());
}

}  // namespace tavrolin
