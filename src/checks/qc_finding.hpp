#pragma once

// A finding of the checks: which reading, or which whole record, failed which test, how badly,
// against which limit, and which of the operator's entries settled it.

#include <cstddef>
#include <cstdint>

#include "checks/limits.hpp"
#include "export/station_table.hpp"

namespace tavrolin {

// The station of a finding about a whole record (the time order, a duplicate).
inline constexpr std::size_t kNoStation = SIZE_MAX;
// A finding that no entry of the operator's settled.
inline constexpr std::uint32_t kNoEntry = UINT32_MAX;

struct QcFinding {
  std::uint64_t record = 0;  // the record's number in the walk, 0 for the first
  std::size_t station = 0;   // index in the station table; kNoStation for a whole record
  Reading reading = Reading::Temperature;  // unused for a whole record
  double value = 0.0;
  QcTest test = QcTest::Range;
  double limit = 0.0;  // the figure broken; for a whole record, unused (see before)
  Flag flag = Flag::None;
  // For a whole record, the record before it with the latest stamp, which it does not pass.
  std::uint64_t before = 0;
  // The reading's number in its station's quantity, from 1, along the walk; for the time order
  // the record's, from 1; 0 for the consistency of a day, which is no run of readings.
  std::uint64_t ordinal = 0;
  // The operator's entry that settled it: the [[reject]] of a finding of the operator test, the
  // [[accept]] of an accepted one, whose flag is then None.
  std::uint32_t entry = kNoEntry;

  bool about_record() const { return station == kNoStation; }
  bool accepted() const { return flag == Flag::None && entry != kNoEntry; }
};

}  // namespace tavrolin
