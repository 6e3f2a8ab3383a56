/*
 * Reduces the findings to one per reading and answers lookups by binary search. The constructor
 * sorts two lists, the findings by record and the unaccepted persistence and neighbours findings
 * by station, reading and time; both lookups rely on those orders.
 */
#include "checks/findings_index.hpp"

#include <algorithm>
#include <utility>

namespace tavrolin {

namespace {

// The order of the findings: by record, then station and quantity, the worst first.
auto finding_key(const QcFinding& f) {
  // The flag is negated so that Error (-2) sorts before Suspect (-1), and an accepted finding,
  // whose flag is None, comes last.
  return std::make_tuple(f.record, f.station, f.reading, -static_cast<int>(f.flag));
}

}  // namespace

FindingsIndex::FindingsIndex(std::vector<QcFinding> found, const RecordPlaces& places)
    : findings_(std::move(found)) {
  // Stable: of two findings as bad, the first test that found it stays.
  std::ranges::stable_sort(findings_, {}, finding_key);
  const auto same_reading = [](const QcFinding& a, const QcFinding& b) {
    return a.record == b.record && a.station == b.station && a.reading == b.reading;
  };
  // unique() keeps the first of equal neighbours, which the sort made the worst.
  findings_.erase(std::unique(findings_.begin(), findings_.end(), same_reading), findings_.end());
  for (const QcFinding& f : findings_) {
    if ((f.test == QcTest::Persistence || f.test == QcTest::Neighbours) && !f.accepted()) {
      stretches_.emplace_back(f.station, f.reading, places[f.record].utc_minutes(), f.test);
    }
  }
  // The findings come by record, while stretch_within() searches by station and reading first, so
  // they need an order of their own.
  std::ranges::sort(stretches_);
}

Flag FindingsIndex::flag_of(std::uint64_t record, std::size_t station, Reading reading) const {
  QcFinding key;
  key.record = record;
  key.station = station;
  key.reading = reading;
  // Error gives the lowest key a reading can have, so the search lands on its one finding whatever
  // flag that has.
  key.flag = Flag::Error;
  const auto found = std::ranges::lower_bound(findings_, finding_key(key), {}, finding_key);
  if (found == findings_.end() || found->record != record || found->station != station ||
      found->reading != reading) {
    return Flag::None;
  }
  return found->flag;
}

FindingsIndex::StretchFlag FindingsIndex::stretch_within(std::size_t station, Reading reading,
                                                         std::int64_t utc_from,
                                                         std::int64_t utc_to) const {
  // Range is the lowest test, so a stretch stamped exactly at `utc_from` is still found; one at
  // `utc_to` is left out below.
  const auto found = std::ranges::lower_bound(
      stretches_, std::make_tuple(station, reading, utc_from, QcTest::Range));
  const bool within = found != stretches_.end() && std::get<0>(*found) == station &&
                      std::get<1>(*found) == reading && std::get<2>(*found) < utc_to;
  if (!within) return {};
  return {Flag::Suspect, std::get<3>(*found)};
}

}  // namespace tavrolin
