#pragma once

// The findings of a month's checks once they are all in: in file order, one per reading at its
// worst, and what the report asks of them, a reading's flag and the stretches at fault over a
// daily value's window.

#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "checks/qc_finding.hpp"
#include "checks/record_places.hpp"

namespace tavrolin {

class FindingsIndex {
 public:
  FindingsIndex() = default;
  // Puts `found` in file order, one per reading at its worst, a flag before an accepted one;
  // `places` gives the instants of their records.
  FindingsIndex(std::vector<QcFinding> found, const RecordPlaces& places);

  std::span<const QcFinding> findings() const { return findings_; }

  // The flag of a reading of a record; None when it passed or was never read.
  Flag flag_of(std::uint64_t record, std::size_t station, Reading reading) const;
  // The flag of the tests that find a stretch of readings at fault, the persistence and
  // neighbours tests, over the readings of a station's quantity stamped in [utc_from, utc_to), in
  // minutes since 1970 UTC, and the test of the first so flagged.
  struct StretchFlag {
    Flag flag = Flag::None;
    QcTest test = QcTest::Persistence;
  };
  StretchFlag stretch_within(std::size_t station, Reading reading, std::int64_t utc_from,
                             std::int64_t utc_to) const;

 private:
  std::vector<QcFinding> findings_;
  // The station, quantity, instant and test of each reading flagged for a stretch, in order.
  std::vector<std::tuple<std::size_t, Reading, std::int64_t, QcTest>> stretches_;
};

}  // namespace tavrolin
