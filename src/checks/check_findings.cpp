#include <algorithm>
#include <exception>
#include <utility>

#include "checks/reading_checks.hpp"

namespace tavrolin {

// Each finding in the span of an [[accept]] of its test is no longer a flag, but an operator's
// own error; `matched` marks the accepts that settled one.
void ReadingChecks::accept(std::vector<QcFinding>& found, std::vector<bool>& matched) const {
  if (word_.accepts.empty()) return;
  for (QcFinding& f : found) {
    if (f.about_record() || f.test == QcTest::Operator || !places_[f.record].stamped()) continue;
    const std::int64_t utc = places_[f.record].utc_minutes();
    for (std::size_t e = 0; e < word_.accepts.size(); ++e) {
      const OperatorEntry& entry = word_.accepts[e];
      if (!entry.covers(station_ids_[f.station], f.reading, utc)) continue;
      if (entry.test && *entry.test != f.test) continue;
      f.flag = Flag::None;
      f.entry = static_cast<std::uint32_t>(e);
      matched[e] = true;
      break;
    }
  }
}

std::vector<std::string> ReadingChecks::unmatched_entries() const {
  std::vector<std::string> named;
  const std::size_t accepts = word_.accepts.size();
  for (std::size_t e = 0; e < matched_.size(); ++e) {
    if (matched_[e]) continue;
    const bool accept = e < accepts;
    const OperatorEntry& entry = accept ? word_.accepts[e] : word_.rejects[e - accepts];
    named.push_back(std::string(accept ? "accept" : "reject") + " at " + entry.where);
  }
  return named;
}

void ReadingChecks::finish() {
  if (!slots_settled_) settle_slots();
  hand_over();
  end_threads();
  if (handoff_ && handoff_->failure) std::rethrow_exception(handoff_->failure);
  std::vector<QcFinding> found = places_.take_findings();
  for (Tester& tester : testers_) {
    found.insert(found.end(), tester.findings.begin(), tester.findings.end());
    tester.findings = {};
  }
  for (std::size_t i = 0; i < series_.size(); ++i) {
    settle_pending(series_[i], i / kReadingCount, static_cast<Reading>(i % kReadingCount), found);
    start_rain_day(series_[i], INT64_MAX);  // keeps the last day's faults
  }
  find_neighbours(found);
  // The hours are the month's largest store of the checks, and no test looks at them again.
  for (Series& s : series_) {
    std::vector<HourMean>().swap(s.hours);
    std::vector<HourEnds>().swap(s.ends);
  }
  matched_.assign(word_.accepts.size() + word_.rejects.size(), false);
  accept(found, matched_);
  for (const QcFinding& f : found) {
    if (f.test == QcTest::Operator) matched_[word_.accepts.size() + f.entry] = true;
  }
  index_ = FindingsIndex(std::move(found), places_);
  episodes_ = episodes_of(index_.findings());
}

}  // namespace tavrolin
