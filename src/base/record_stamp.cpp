/*
 * Turns the text of a record's first cell into a day, minutes past midnight and an offset, keeping
 * the last accepted date so that a run of records of one day parses only the clock. A new date
 * goes through the full calendar check before it is remembered.
 */
#include "base/record_stamp.hpp"

#include <optional>

#include "base/integer.hpp"
#include "base/record_time.hpp"

namespace tavrolin {

namespace {

constexpr int kHoursPerDay = 24;
constexpr int kMinutesPerHour = 60;

// "hh:nn" of a real clock time at its place after the date: minutes past midnight, or -1.
int clock_minutes(std::string_view date_time) {
  const std::string_view clock = field_of(date_time, kTimeField);
  // The length test comes first: a full clock field means at least 16 characters, so the indexing
  // after it stays inside the text.
  if (clock.size() != kTimeField.length || date_time[kTimeField.first - 1] != ' ' ||
      clock[2] != ':' || !is_digit(clock[0]) || !is_digit(clock[1]) || !is_digit(clock[3]) ||
      !is_digit(clock[4])) {
    return -1;
  }
  const int hour = (clock[0] - '0') * 10 + (clock[1] - '0');
  const int minute = (clock[3] - '0') * 10 + (clock[4] - '0');
  if (hour >= kHoursPerDay || minute >= kMinutesPerHour) return -1;
  return hour * kMinutesPerHour + minute;
}

}  // namespace

const RecordStamp& StampReader::read(std::string_view date_time) {
  // Cleared first, so that each early return hands back a stamp marked not real, whatever older
  // values its other members hold.
  stamp_.real = false;
  const std::string_view date = field_of(date_time, kDateField);
  // The remembered date was accepted by read_date_time, separators included, so equal text leaves
  // only the clock to check.
  if (date_known_ && date == std::string_view(date_.data(), kDateSize)) {
    const int minutes = clock_minutes(date_time);
    if (minutes < 0) return stamp_;
    stamp_.minutes = minutes;
  } else {
    const std::optional<CivilDateTime> t = read_date_time(field_of(date_time, kDateTimeField));
    if (!t) return stamp_;
    legal_ = legal_date(date);  // a real date: its month is one of the year's
    date.copy(date_.data(), kDateSize);
    date_known_ = true;
    stamp_.minutes = t->hour * kMinutesPerHour + t->minute;
  }
  stamp_.real = true;
  stamp_.day = legal_.day;
  stamp_.offset = legal_.offset;
  return stamp_;
}

}  // namespace tavrolin
