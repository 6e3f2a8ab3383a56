#include "checks/record_places.hpp"

#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "base/calendar.hpp"
#include "base/instant.hpp"
#include "base/integer.hpp"

namespace tavrolin {

namespace {

LegalMinutes legal_of(std::int64_t legal_minutes) {
  return LegalMinutes{Minutes{legal_minutes}};
}

// The legal hour of a stamp, 0 to 23.
int hour_of(std::int64_t legal_minutes) {
  return static_cast<int>(
      std::chrono::floor<Hours>(minute_of_day(legal_of(legal_minutes))).count());
}

}  // namespace

std::string iso_date_time(const RecordPlace& place) {
  if (!place.stamped()) return {};
  const LegalMinutes stamp = legal_of(place.legal_minutes);
  const auto minutes = static_cast<int>(minute_of_day(stamp).count());
  const CivilDateTime date = civil_from_days(day_of(stamp));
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

RecordPlaces::Placed RecordPlaces::add(const RecordStamp& stamp, std::string_view path,
                                       std::uint64_t line,
                                       const std::shared_ptr<const PassedLines>& passed) {
  const std::uint64_t number = places_.size();
  RecordPlace place = place_of(stamp, path, line, passed);
  const RecordOrder order = place.stamped() ? order_of(place, number) : RecordOrder::InOrder;
  places_.push_back(place);
  if (order != RecordOrder::InOrder) flag_record(number, order);
  // A record out of order, written again or without a stamp is no neighbour of the readings
  // around it.
  return {place.utc_minutes(), place.stamped() && order == RecordOrder::InOrder};
}

RecordPlace RecordPlaces::place_of(const RecordStamp& stamp, std::string_view path,
                                   std::uint64_t line,
                                   const std::shared_ptr<const PassedLines>& passed) {
  if (files_.empty() || files_.back() != path) {
    files_.emplace_back(path);
    passed_.push_back(passed);
  }
  RecordPlace place;
  place.file = static_cast<std::uint16_t>(files_.size() - 1);
  place.line_after_passed = static_cast<std::uint32_t>(line);
  if (stamp.real) {
    place.legal_minutes = stamp.instant().legal.time_since_epoch().count();
    place.offset = static_cast<std::int8_t>(stamps_day(stamp).offset);
  }
  return place;
}

std::uint64_t RecordPlaces::line_of(const RecordPlace& place) const {
  const std::shared_ptr<const PassedLines>& passed = passed_[place.file];
  const auto before = passed ? static_cast<std::uint64_t>(passed->count()) : 0;
  return before + place.line_after_passed;
}

// The day of a real stamp: its offset and its clock change, worked out again only for another
// day.
const RecordPlaces::DayOfStamps& RecordPlaces::stamps_day(const RecordStamp& stamp) {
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
int RecordPlaces::logger_offset(const RecordPlace& place) const {
  return stamp_offset(day_.clock_change, hour_of(place.legal_minutes),
                      repeated_hour_day_ == day_.day, place.offset);
}

// The hour the autumn repeats begins where a stamp of its hour goes back from the one before,
// once a night.
void RecordPlaces::note_repeated_hour(const RecordPlace& place) {
  const std::int64_t before = std::exchange(last_legal_, place.legal_minutes);
  if (before == RecordPlace::kNoStamp || place.legal_minutes >= before) return;
  const std::int64_t day = day_of(legal_of(place.legal_minutes));
  const bool repeated_hour = day == day_of(legal_of(before)) &&
                             hour_of(place.legal_minutes) == kClockChangeLegalHour &&
                             hour_of(before) == kClockChangeLegalHour &&
                             day_.clock_change == ClockChange::Back && repeated_hour_day_ != day;
  if (repeated_hour) repeated_hour_day_ = day;
}

// Sets the place's offset to the logger's. On the logger's clock a record comes after the latest
// one before it; one stamped as that one, right after it, is the same record written again; one
// stamped earlier goes back, and so does every record after it until the stamps pass the latest
// again, as a block of records written a second time does.
RecordPlaces::RecordOrder RecordPlaces::order_of(RecordPlace& place, std::uint64_t number) {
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
void RecordPlaces::flag_record(std::uint64_t number, RecordOrder order) {
  const QcTest test = order == RecordOrder::Duplicate ? QcTest::Duplicate : QcTest::TimeOrder;
  if (!tests_[test]) return;
  QcFinding finding;
  finding.record = number;
  finding.station = kNoStation;
  finding.test = test;
  finding.flag = test == QcTest::Duplicate ? Flag::Error : Flag::Suspect;
  finding.before = *latest_record_;
  finding.ordinal = number + 1;
  findings_.push_back(finding);
}

}  // namespace tavrolin
