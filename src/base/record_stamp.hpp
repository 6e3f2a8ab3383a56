#pragma once

// A record's stamp, read once for everything that places the record in time: the walk's limits,
// the coverage's hours and the checks' instants all take the same reading of the same text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/instant.hpp"
#include "base/legal_time.hpp"

namespace tavrolin {

struct RecordStamp {
  // A real date and clock time "dd/mm/yyyy hh:nn" opens the record's first cell; without one
  // the rest says nothing.
  bool real = false;
  std::int64_t day = 0;  // the legal date, in days since 01/01/1970
  int minutes = 0;       // legal minutes past its midnight, 0 to 1439
  int offset = 0;        // the whole day's offset from UTC, HiverEteDate of the date

  Instant instant() const {
    return {legal_midnight(day) + Minutes{minutes}, OffsetHours{static_cast<std::int8_t>(offset)}};
  }
};

// Reads the stamps of records in file order. A day's records share their date text, whose day
// and offset are worked out once; the clock time is read for every record.
class StampReader {
 public:
  // The stamp at the start of `date_time`, a record's first cell; anything past its 16th
  // character is not looked at. Never throws. Valid until the next read.
  const RecordStamp& read(std::string_view date_time);

 private:
  static constexpr std::size_t kDateSize = 10;
  std::array<char, kDateSize> date_{};
  bool date_known_ = false;  // date_ holds a real date
  LegalDate legal_;
  RecordStamp stamp_;
};

}  // namespace tavrolin
