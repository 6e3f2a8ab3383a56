/*
 * Turns each station's day-J set into the daily values the report reads. report_day_of makes one
 * StationDay per station, whose keep calls daily_value for the quantities of that station's kind.
 * The values sit in kept_ in order of first writing, and slot_ gives a quantity's index there or
 * kNotKept. The const operator[] adds no entry; the other one does, even if merely read through.
 */
#include "report/daily_values.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "summary/format.hpp"

namespace tavrolin {

namespace {

// The text the summary's day row shows for a sentinel.
constexpr std::string_view kMissingText = "9999.0";

}  // namespace

std::optional<WholeNumber> DailyValue::tenths() const {
  if (text.empty()) return std::nullopt;
  return WholeNumber::of_tenths_text(text);
}

DailyValue daily_value(const DayJSet& day, Quantity quantity) {
  const DayValue source = day_value(day, quantity);
  DailyValue daily;
  daily.hours_covered = hours_covered(source.hours);
  std::string text = format_value(source.value);
  // The hours covered are already set, so a missing value still tells how much of its window was
  // covered.
  if (text == kMissingText) return daily;
  daily.text = std::move(text);
  if (source.time != kSentinelTime) daily.time = source.time;
  daily.record = source.record;
  return daily;
}

const DailyValue& StationDay::operator[](std::size_t quantity) const {
  // One shared empty value serves every quantity not kept.
  static const DailyValue kNothing;
  const std::uint8_t slot = slot_[quantity];
  return slot == kNotKept ? kNothing : kept_[slot];
}

DailyValue& StationDay::operator[](std::size_t quantity) {
  std::uint8_t& slot = slot_[quantity];
  if (slot == kNotKept) {
    slot = static_cast<std::uint8_t>(kept_.size());
    kept_.emplace_back();
  }
  return kept_[slot];
}

const DailyValue& StationDay::at(std::size_t quantity) const {
  if (quantity >= kQuantityCount) throw std::out_of_range("no such quantity");
  return (*this)[quantity];
}

DailyValue& StationDay::at(std::size_t quantity) {
  if (quantity >= kQuantityCount) throw std::out_of_range("no such quantity");
  return (*this)[quantity];
}

void StationDay::keep(const DayJSet& day, std::span<const Quantity> quantities) {
  // Room for all the new entries up front, so the writes below do not reallocate.
  kept_.reserve(kept_.size() + quantities.size());
  for (const Quantity q : quantities) (*this)[static_cast<std::size_t>(q)] = daily_value(day, q);
}

// `kinds` needs an entry for each station, in the same order.
ReportDay report_day_of(std::string_view date, std::span<const DayJSet> stations,
                        std::span<const StationKind> kinds) {
  ReportDay day{std::string(date), {}};
  day.values.resize(stations.size());
  for (std::size_t n = 0; n < stations.size(); ++n) {
    day.values[n].keep(stations[n], quantities_of(kinds[n]));
  }
  return day;
}

bool has_any_value(std::span<const ReportDay> days, std::size_t station, Quantity quantity) {
  return std::ranges::any_of(days, [&](const ReportDay& day) {
    const DailyValue& v = day.value(station, quantity);
    // A value the report lacks still counts if the summary's text or time was set apart.
    return !v.text.empty() || v.differs_from_summary();
  });
}

std::string iso_date(std::string_view date) {
  // Too short for a full date: returned unchanged. Otherwise "31/12/2023" gives "2023-12-31".
  if (date.size() < 10) return std::string(date);
  std::string iso(date.substr(6, 4));
  iso += '-';
  iso += date.substr(3, 2);
  iso += '-';
  iso += date.substr(0, 2);
  return iso;
}

}  // namespace tavrolin
