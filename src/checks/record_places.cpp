#include <cmath>
#include <string>
#include <utility>

#include "base/calendar.hpp"
#include "base/integer.hpp"
#include "checks/check_minutes.hpp"
#include "checks/reading_checks.hpp"

namespace tavrolin {

std::string iso_date_time(const RecordPlace& place) {
  if (!place.stamped()) return {};
  const std::int64_t day = floor_div(place.legal_minutes, kMinutesPerDay);
  const auto minutes = static_cast<int>(place.legal_minutes - day * kMinutesPerDay);
  const CivilDateTime date = civil_from_days(day);
  std::string text = std::to_string(date.year);
  text += '-';
  append_two_digits(text, date.month);
  text += '-';
  append_two_digits(text, date.day);
  text += 'T';
  append_two_digits(text, minutes / 60);
  text += ':';
  append_two_digits(text, minutes % 60);
  text += place.offset < 0 ? '-' : '+';
  append_two_digits(text, std::abs(place.offset));
  text += ":00";
  return text;
}

RecordPlace ReadingChecks::place_of(const RecordStamp& stamp, std::string_view path,
                                    std::uint64_t line) {
  if (files_.empty() || files_.back() != path) files_.emplace_back(path);
  RecordPlace place;
  place.file = static_cast<std::uint16_t>(files_.size() - 1);
  place.line = static_cast<std::uint32_t>(line);
  if (stamp.real) {
    place.legal_minutes = stamp.day * kMinutesPerDay + stamp.minutes;
    place.offset = static_cast<std::int8_t>(day_of(stamp).offset);
  }
  return place;
}

// The day of a real stamp: its offset and its clock change, worked out again only for another
// day.
const DayOfStamps& ReadingChecks::day_of(const RecordStamp& stamp) {
  if (day_.known && day_.day == stamp.day) return day_;
  day_.known = true;
  day_.day = stamp.day;
  day_.offset = static_cast<std::int8_t>(stamp.offset);
  day_.clock_change = clock_change_on(stamp.day);
  return day_;
}

// The summary decides the offset per whole day; the logger's clock changes at 01 UTC. The checks
// take the logger's, so that the night of a change is no gap of an hour and no hour of overlap:
// from 02:00 to 03:00 on the last Sunday of March, back from 03:00 to 02:00 on the last Sunday
// of October, the repeated hour being winter time once the stamps have gone back.
int ReadingChecks::logger_offset(const RecordPlace& place) const {
  return stamp_offset(day_.clock_change, hour_of(place.legal_minutes),
                      repeated_hour_day_ == day_.day, place.offset);
}

// The hour the autumn repeats begins where a stamp of its hour goes back from the one before,
// once a night.
void ReadingChecks::note_repeated_hour(const RecordPlace& place) {
  const std::int64_t before = std::exchange(last_legal_, place.legal_minutes);
  if (before == RecordPlace::kNoStamp || place.legal_minutes >= before) return;
  const std::int64_t day = floor_div(place.legal_minutes, kMinutesPerDay);
  const bool repeated_hour = day == floor_div(before, kMinutesPerDay) &&
                             hour_of(place.legal_minutes) == kClockChangeLegalHour &&
                             hour_of(before) == kClockChangeLegalHour &&
                             day_.clock_change == ClockChange::Back && repeated_hour_day_ != day;
  if (repeated_hour) repeated_hour_day_ = day;
}

// Sets the place's offset to the logger's. On the logger's clock a record comes after the latest
// one before it; one stamped as that one, right after it, is the same record written again; one
// stamped earlier goes back, and so does every record after it until the stamps pass the latest
// again, as a block of records written a second time does.
ReadingChecks::RecordOrder ReadingChecks::order_of(RecordPlace& place, std::uint64_t number) {
  note_repeated_hour(place);
  place.offset = static_cast<std::int8_t>(logger_offset(place));
  const std::int64_t utc = place.utc_minutes();
  if (!latest_record_ || utc > latest_utc_) {
    latest_utc_ = utc;
    latest_record_ = number;
    going_back_ = false;
    return RecordOrder::InOrder;
  }
  const bool again = utc == latest_utc_ && !going_back_;
  going_back_ = !again;
  return again ? RecordOrder::Duplicate : RecordOrder::Back;
}

// A record written again holds no reading of its own: an error, whose readings count nowhere.
void ReadingChecks::flag_record(std::uint64_t number, RecordOrder order) {
  const QcTest test = order == RecordOrder::Duplicate ? QcTest::Duplicate : QcTest::TimeOrder;
  if (!tests_[test]) return;
  QcFinding finding;
  finding.record = number;
  finding.station = kNoStation;
  finding.test = test;
  finding.flag = test == QcTest::Duplicate ? Flag::Error : Flag::Suspect;
  finding.before = *latest_record_;
  finding.ordinal = number + 1;
  record_findings_.push_back(finding);
}

}  // namespace tavrolin
