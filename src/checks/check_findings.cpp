#include <algorithm>
#include <tuple>

#include "checks/reading_checks.hpp"

namespace tavrolin {

namespace {

// The order of the findings: by record, then station and quantity, the worst first.
auto finding_key(const QcFinding& f) {
  return std::make_tuple(f.record, f.station, f.reading, -static_cast<int>(f.flag));
}

}  // namespace

const RainCounterDay* ReadingChecks::rain_counter_day(std::size_t station, std::int64_t day) const {
  const std::vector<RainCounterDay>& days =
      series_[station * kReadingCount + static_cast<std::size_t>(Reading::Rain)].rain_days;
  const auto found = std::ranges::lower_bound(days, day, {}, &RainCounterDay::day);
  return found == days.end() || found->day != day ? nullptr : &*found;
}

// Each finding in the span of an [[accept]] of its test is no longer a flag, but an operator's
// own error; `matched` marks the accepts that settled one.
void ReadingChecks::accept(std::vector<bool>& matched) {
  if (word_.accepts.empty()) return;
  for (QcFinding& f : findings_) {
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
  findings_ = places_.take_findings();
  for (Tester& tester : testers_) {
    findings_.insert(findings_.end(), tester.findings.begin(), tester.findings.end());
    tester.findings = {};
  }
  for (std::size_t i = 0; i < series_.size(); ++i) {
    settle_pending(series_[i], i / kReadingCount, static_cast<Reading>(i % kReadingCount),
                   findings_);
    start_rain_day(series_[i], INT64_MAX);  // keeps the last day's faults
  }
  find_neighbours();
  // The hours are the month's largest store of the checks, and no test looks at them again.
  for (Series& s : series_) {
    std::vector<HourMean>().swap(s.hours);
    std::vector<HourEnds>().swap(s.ends);
  }
  matched_.assign(word_.accepts.size() + word_.rejects.size(), false);
  accept(matched_);
  for (const QcFinding& f : findings_) {
    if (f.test == QcTest::Operator) matched_[word_.accepts.size() + f.entry] = true;
  }
  // Stable: of two findings as bad, the first test that found it stays.
  std::ranges::stable_sort(findings_, {}, finding_key);
  const auto same_reading = [](const QcFinding& a, const QcFinding& b) {
    return a.record == b.record && a.station == b.station && a.reading == b.reading;
  };
  findings_.erase(std::unique(findings_.begin(), findings_.end(), same_reading), findings_.end());
  episodes_ = episodes_of(findings_);
  for (const QcFinding& f : findings_) {
    if ((f.test == QcTest::Persistence || f.test == QcTest::Neighbours) && !f.accepted()) {
      stretches_.emplace_back(f.station, f.reading, places_[f.record].utc_minutes(), f.test);
    }
  }
  std::ranges::sort(stretches_);
}

Flag ReadingChecks::flag_of(std::uint64_t record, std::size_t station, Reading reading) const {
  QcFinding key;
  key.record = record;
  key.station = station;
  key.reading = reading;
  key.flag = Flag::Error;
  const auto found = std::ranges::lower_bound(findings_, finding_key(key), {}, finding_key);
  if (found == findings_.end() || found->record != record || found->station != station ||
      found->reading != reading) {
    return Flag::None;
  }
  return found->flag;
}

ReadingChecks::StretchFlag ReadingChecks::stretch_within(std::size_t station, Reading reading,
                                                         std::int64_t utc_from,
                                                         std::int64_t utc_to) const {
  const auto found = std::ranges::lower_bound(
      stretches_, std::make_tuple(station, reading, utc_from, QcTest::Range));
  const bool within = found != stretches_.end() && std::get<0>(*found) == station &&
                      std::get<1>(*found) == reading && std::get<2>(*found) < utc_to;
  if (!within) return {};
  return {Flag::Suspect, std::get<3>(*found)};
}

}  // namespace tavrolin
