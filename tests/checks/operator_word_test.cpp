// The operator's word: an [[accept]] settles the findings of its span (of its test alone when it
// names one), a [[reject]] makes each reading of its span an error of the operator test, and an
// entry that settles nothing is named.
#include "checks/operator_word.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/record_stamp.hpp"
#include "checks/reading_checks.hpp"
#include "export/record.hpp"
#include "export/station_table.hpp"
#include "support/export_text.hpp"

namespace tavrolin {
namespace {

// "2024-03-12T11:mm+01:00", a minute of the hour the records are stamped in.
std::int64_t at(int minute) {
  // The minute is padded to two digits because the reader refuses shorter fields; it must stay
  // within 0 to 59, since the result is dereferenced unchecked.
  const std::string text =
      "2024-03-12T11:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + "+01:00";
  return *iso_instant_minutes(text);
}

// Both ends belong to the span: 5 to 7 settles the readings of minutes 5, 6 and 7. Without a test
// the entry applies to the findings of any test. The last text is the place by which an unmatched
// entry is named.
OperatorEntry entry(std::string id, int from, int to, std::optional<QcTest> test = {}) {
  return {std::move(id), Reading::Temperature, at(from), at(to), test, "known", "f.toml:3"};
}

// 20 records a minute apart from 11:00 legal time of one ISS station "A": its temperature out of
// range at minutes 5 to 7, up a step of 3.5 at 12 and staying there.
struct Settled {
  std::vector<std::string> findings;  // "minute test flag note"
  std::vector<std::string> unmatched;
};

// Runs the 20 records through fresh checks under the given word, so no case sees another's
// findings. The word is handed over before the first record, and findings and unmatched entries
// are read only after finish.
Settled settled_by(const OperatorWord& word) {
  const StationTable stations = discover_stations(";ISS 01;A");
  ReadingChecks checks(stations, {kDefaultLimits}, {});
  checks.heed(word);
  Record record;
  StampReader stamps;
  // Instants are counted in minutes and record stamps in seconds, hence the factor of 60.
  const std::int64_t utc_start = at(0) * 60;
  for (int i = 0; i < 20; ++i) {
    // Cells left at "----" hold no reading, so the temperature alone can raise findings.
    std::vector<std::string> cells(8, "----");
    cells[0] = test::legal_stamp_of(utc_start + i * 60);
    // The range is tested first, so minutes 5 to 7 read 99.0, minutes from 12 on read 13.5 and the
    // rest 10.0.
    cells[1] = i >= 5 && i <= 7 ? "99.0" : i >= 12 ? "13.5" : "10.0";
    const std::string line = test::join_cells(cells);
    record.assign(line);
    checks.check(record, stamps.read(record.DateHeure()), "Quarn_2024-03.txt", 8 + i);
  }
  checks.finish();
  Settled settled;
  // One record a minute from minute 0 makes the record number the minute shown in the text.
  for (const QcFinding& f : checks.findings()) {
    const std::string flag = f.accepted() ? "accepted" : std::string(flag_name(f.flag));
    // The word "known" here only marks that the finding carries an entry; the entry's own note is
    // not looked up.
    const std::string note = f.entry == kNoEntry ? "" : " known";
    settled.findings.push_back(std::to_string(f.record) + " " + std::string(test_name(f.test)) +
                               " " + flag + note);
  }
  settled.unmatched = checks.unmatched_entries();
  return settled;
}

TEST(OperatorWord, AcceptsSettleTheirSpanAndRejectsMakeErrors) {
  // The jumps to 99.0 and back raise no step finding, and the readings after minute 12 stay at
  // 13.5, so the step is found once.
  const std::vector<std::string> as_found = {"5 range error", "6 range error", "7 range error",
                                             "12 step suspect"};
  struct Case {
    std::string name;
    OperatorWord word;
    std::vector<std::string> findings;
    std::vector<std::string> unmatched;
  };
  // Each word lists its accepts first, then its rejects. Rejecting 7 to 8 turns the range error at
  // 7 into an operator error instead of adding a second finding, and gives the passed reading at 8
  // one. In the last case the reject wins at 12, while the accept still counts as matched through
  // minutes 5 to 7.
  const std::vector<Case> cases = {
      {"no word", {}, as_found, {}},
      {"an episode accepted by its span",
       {{entry("A", 5, 7)}, {}},
       {"5 range accepted known", "6 range accepted known", "7 range accepted known",
        "12 step suspect"},
       {}},
      {"only the test it names, of two in its span",
       {{entry("A", 0, 19, QcTest::Range)}, {}},
       {"5 range accepted known", "6 range accepted known", "7 range accepted known",
        "12 step suspect"},
       {}},
      {"a span that ends within an episode settles only its part",
       {{entry("A", 4, 6)}, {}},
       {"5 range accepted known", "6 range accepted known", "7 range error", "12 step suspect"},
       {}},
      {"another station's", {{entry("B", 0, 19)}, {}}, as_found, {"accept at f.toml:3"}},
      {"another test's",
       {{entry("A", 0, 19, QcTest::Spike)}, {}},
       as_found,
       {"accept at f.toml:3"}},
      {"a span without a finding", {{entry("A", 0, 4)}, {}}, as_found, {"accept at f.toml:3"}},
      {"a span rejected, passed readings and failed alike",
       {{}, {entry("A", 7, 8)}},
       {"5 range error", "6 range error", "7 operator error known", "8 operator error known",
        "12 step suspect"},
       {}},
      {"a reject of another station's readings",
       {{}, {entry("B", 0, 19)}},
       as_found,
       {"reject at f.toml:3"}},
      {"a rejected reading is not accepted",
       {{entry("A", 0, 19)}, {entry("A", 12, 12)}},
       {"5 range accepted known", "6 range accepted known", "7 range accepted known",
        "12 operator error known"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settled settled = settled_by(c.word);
    EXPECT_EQ(settled.findings, c.findings);
    EXPECT_EQ(settled.unmatched, c.unmatched);
  }
}

// Legal minutes are the local clock counted as if it were UTC: 14:05 with an offset of 2 is
// written 14:05+02:00, and reading that back gives the UTC minute, 12:05.
TEST(OperatorWord, AnInstantIsReadAsTheChecksWriteIt) {
  RecordPlace place;
  place.legal_minutes = *iso_instant_minutes("2024-07-14T14:05+00:00");
  place.offset = 2;
  EXPECT_EQ(iso_date_time(place), "2024-07-14T14:05+02:00");
  EXPECT_EQ(iso_instant_minutes(iso_date_time(place)), place.utc_minutes());
  // A negative offset is added to reach UTC, its minutes included: 00:30 at -03:30 is 04:00 UTC,
  // 240 minutes after midnight.
  EXPECT_EQ(*iso_instant_minutes("2024-01-01T00:30-03:30") -
                *iso_instant_minutes("2024-01-01T00:00+00:00"),
            30 + 210);
  // In turn: a day the month lacks, hour 24, no offset, a space for the T, a Z for the offset, a
  // one-digit month, a trailing space and an empty text.
  for (const char* text : {"2024-02-30T10:00+01:00", "2024-03-12T24:00+01:00", "2024-03-12T10:00",
                           "2024-03-12 10:00+01:00", "2024-03-12T10:00Z", "2024-3-12T10:00+01:00",
                           "2024-03-12T10:00+01:00 ", ""}) {
    EXPECT_FALSE(iso_instant_minutes(text)) << text;
  }
}

}  // namespace
}  // namespace tavrolin
