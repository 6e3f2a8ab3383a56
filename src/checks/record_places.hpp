#pragma once

// Where and when each record of the walk stands, and whether it comes in order. Its stamp is the
// one the walk read (base/record_stamp.hpp), its offset the one the logger's clock had, through
// the clock changes of base/legal_time.hpp; a record stamped before the latest one goes back, one
// stamped as it, right after it, is written again: the findings about whole records.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/legal_time.hpp"
#include "base/record_stamp.hpp"
#include "checks/limits.hpp"
#include "checks/qc_finding.hpp"
#include "export/passed_lines.hpp"

namespace tavrolin {

// Where and when a record stands: its file (an index into RecordPlaces::files()), its line, and
// its legal stamp with that day's offset from UTC. A record without a real "dd/mm/yyyy hh:nn"
// stamp has no minutes. The line is counted after the lines its file's reading passed unread,
// which RecordPlaces::line_of() adds, counting them only then.
struct RecordPlace {
  static constexpr std::int64_t kNoStamp = INT64_MIN;

  std::int64_t legal_minutes = kNoStamp;  // since 01/01/1970 00:00, as the logger stamped it
  std::uint32_t line_after_passed = 0;
  std::uint16_t file = 0;
  std::int8_t offset = 0;  // hours, as the logger's clock had them

  bool stamped() const { return legal_minutes != kNoStamp; }
  std::int64_t utc_minutes() const { return legal_minutes - std::int64_t{offset} * 60; }
};

// "2024-07-14T14:05+02:00"; empty without a stamp.
std::string iso_date_time(const RecordPlace& place);

// The places of the walk's records, in its order, with the findings about whole records.
class RecordPlaces {
 public:
  // `tests` says whether the time order and duplicate tests flag what they find.
  explicit RecordPlaces(const QcSwitches& tests) : tests_(tests) {}

  // The walk's next record, stamped `stamp` and read from line `line` of the export at `path`,
  // after the lines `passed` (none when null): its instant on the logger's clock, in UTC minutes,
  // and whether it is in the series of the readings around it (stamped and in order).
  struct Placed {
    std::int64_t utc = 0;
    bool in_series = false;
  };
  Placed add(const RecordStamp& stamp, std::string_view path, std::uint64_t line,
             const std::shared_ptr<const PassedLines>& passed = {});

  const RecordPlace& operator[](std::uint64_t record) const { return places_[record]; }
  std::uint64_t size() const { return places_.size(); }
  std::span<const std::string> files() const { return files_; }
  // The number of the line of a record's place in its file: the lines its reading passed are
  // counted here, the first time a line after them is asked for.
  std::uint64_t line_of(const RecordPlace& place) const;
  // The findings about whole records so far, in record order, handed over once.
  std::vector<QcFinding> take_findings() { return std::move(findings_); }

 private:
  // What the places take from the date of a day's stamps, worked out once for the day.
  struct DayOfStamps {
    bool known = false;
    std::int64_t day = 0;    // since 01/01/1970
    std::int8_t offset = 0;  // hours, legal time's
    ClockChange clock_change = ClockChange::None;
  };
  // Where a stamped record stands against the latest stamp before it.
  enum class RecordOrder { InOrder, Duplicate, Back };

  RecordPlace place_of(const RecordStamp& stamp, std::string_view path, std::uint64_t line,
                       const std::shared_ptr<const PassedLines>& passed);
  const DayOfStamps& stamps_day(const RecordStamp& stamp);
  int logger_offset(const RecordPlace& place) const;
  void note_repeated_hour(const RecordPlace& place);
  RecordOrder order_of(RecordPlace& place, std::uint64_t number);
  void flag_record(std::uint64_t number, RecordOrder order);

  QcSwitches tests_;
  std::vector<RecordPlace> places_;
  std::vector<std::string> files_;
  std::vector<std::shared_ptr<const PassedLines>> passed_;  // by file, null when it passed none
  // The day of the stamps of the records last checked: a day's records share their date.
  DayOfStamps day_;
  // The legal stamp of the record before, and whether the autumn's repeated hour has begun on it.
  std::int64_t last_legal_ = RecordPlace::kNoStamp;
  std::int64_t repeated_hour_day_ = INT64_MIN;
  // The latest stamp so far, on the logger's clock, and its record; whether the record before
  // went back from it. The findings about whole records, made as they come: there are few.
  std::int64_t latest_utc_ = 0;
  std::optional<std::uint64_t> latest_record_;
  bool going_back_ = false;
  std::vector<QcFinding> findings_;
};

}  // namespace tavrolin
