#pragma once

// The operator's word on the readings, as the configuration file gives it: spans of a station's
// quantity whose flags are accepted (no longer flags) and spans whose readings are rejected
// (errors of the operator test), and the instants that bound them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/limits.hpp"
#include "export/station_table.hpp"

namespace tavrolin {

// One [[accept]] or [[reject]] entry: the readings of `reading` of the stations identified
// `station_id` stamped from `utc_from` to `utc_to`, both included, in minutes since 1970 UTC.
struct OperatorEntry {
  std::string station_id;
  Reading reading = Reading::Temperature;
  std::int64_t utc_from = 0;
  std::int64_t utc_to = 0;
  std::optional<QcTest> test;  // an accept of this test's findings only; none: of any test
  std::string note;
  std::string where;  // "FILE:LINE", for the line that names an entry which matched nothing

  // Whether a reading of station `station_id`'s `reading` at `utc` is in the entry's span.
  bool covers(std::string_view id, Reading of, std::int64_t utc) const {
    return of == reading && utc >= utc_from && utc <= utc_to && id == station_id;
  }
};

struct OperatorWord {
  std::vector<OperatorEntry> accepts;
  std::vector<OperatorEntry> rejects;

  bool empty() const { return accepts.empty() && rejects.empty(); }
};

// The minutes since 1970 UTC of an instant written as iso_date_time writes it,
// "2024-07-14T14:05+02:00"; none for any other text or a date that is not in the calendar.
std::optional<std::int64_t> iso_instant_minutes(std::string_view text);

}  // namespace tavrolin
