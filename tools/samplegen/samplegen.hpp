#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writes realistic logger exports for tests, the demo and the benchmark.
namespace tavrolin::samplegen {

// Calendar helpers on the proleptic Gregorian calendar, seconds counted from 1970-01-01 00:00;
// days are counted by the program's own calendar (base/calendar.hpp).
struct CivilTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
CivilTime civil_from_seconds(std::int64_t seconds);
std::int64_t seconds_from_civil(const CivilTime& t);

// The logger's clock: UTC+1 in winter, UTC+2 from 01:00 UTC on the last Sunday of March to 01:00
// UTC on the last Sunday of October (the real clock change, not a whole-day rule), as the
// program's own clock_offset_at (base/legal_time.hpp) has it.
int legal_offset_hours(std::int64_t utc_seconds);
std::int64_t utc_to_legal(std::int64_t utc_seconds);
std::int64_t legal_to_utc_first(const CivilTime& legal);  // the earlier instant when ambiguous
// "dd/mm/yyyy hh:nn" of a legal time.
std::string stamp(const CivilTime& legal);

enum class Kind { ISS, BAR, AGR, INT };
struct StationSpec {
  Kind kind = Kind::ISS;
  std::string name;  // whole station cell, must start with the kind's three letters
  std::string id;
};

// The cells a station occupies in a record: ISS 27 (temperature at 0, humidity 1, gust 18,
// rain 26), BAR 2, AGR 2, INT 2 (the identifier column counts).
int cells_of(Kind kind);
std::string_view kind_name(Kind kind);  // "ISS", "BAR", "AGR" or "INT"

// Station `number` of a kind: named "<kind> <number, two digits>", with an identifier that no
// other kind or number shares.
StationSpec make_station(Kind kind, int number);

// 00:00 legal time of the 1st of the month, and of the 1st of the month after, in UTC.
std::int64_t month_start_utc(int year, int month);
std::int64_t month_end_utc(int year, int month);

struct Options {
  int year = 2024;
  int month = 1;
  int interval_seconds = 300;
  std::vector<StationSpec> stations;
  std::uint64_t seed = 1;
  double missing_rate = 0.0;  // share of readings written as "----"
  double gap_rate = 0.0;      // share of records left out
  // Records from 00:00 legal time of the 1st to before this UTC instant (default: the month's
  // end in legal time).
  std::optional<std::int64_t> end_utc;
};

// Writes one monthly export: the station line, six more header lines, then one record per
// interval stamped in legal time. Deterministic for a given Options.
void write_export(std::ostream& out, const Options& options);

// The default mix of the README's demo and the benchmark: `iss` ISS, `bar` BAR, `other` AGR/INT.
std::vector<StationSpec> station_mix(int iss, int bar, int other);

}  // namespace tavrolin::samplegen
