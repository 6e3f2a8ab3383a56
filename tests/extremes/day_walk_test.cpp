#include "extremes/day_walk.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/calendar.hpp"
#include "base/day_windows.hpp"
#include "base/instant.hpp"
#include "base/legal_time.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "walk_fixture.hpp"

namespace tavrolin::test {
namespace {

using namespace std::string_literals;

// The extreme was set by the record stamped `stamp`; `sign` is -1 for the falling station.
::testing::AssertionResult set_by(const TimedExtreme& extreme, std::string_view stamp,
                                  double sign = 1) {
  const double expected = sign * reading_at(stamp);
  if (extreme.time == stamp.substr(11, 5) && extreme.value == expected) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << extreme.value << " at " << extreme.time
                                       << ", expected " << expected << " at " << stamp;
}

::testing::AssertionResult is_sentinel(const TimedExtreme& extreme) {
  if (extreme.value == kSentinelValue && extreme.time == kSentinelTime) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << extreme.value << " at " << extreme.time;
}

// First and last record (legal stamps) of each window of one day.
struct Windows {
  std::string min_first, min_last;  // minimum temperature
  std::string max_first, max_last;  // maximum temperature
  std::string hgp_first, hgp_last;  // humidity, gust, pressure
  std::string rain;                 // the record whose rain is the day's
};

// The rising station shows each window's first record in its minima and its last in its maxima,
// the falling station the other way round.
void expect_windows(const FinishedDay& day, const Windows& w) {
  SCOPED_TRACE("day " + day.date);
  EXPECT_TRUE(set_by(day.up().TempMinJ, w.min_first));
  EXPECT_TRUE(set_by(day.down().TempMinJ, w.min_last, -1));
  EXPECT_TRUE(set_by(day.up().TempMaxJ, w.max_last));
  EXPECT_TRUE(set_by(day.down().TempMaxJ, w.max_first, -1));
  EXPECT_TRUE(set_by(day.up().HumMinJ, w.hgp_first));
  EXPECT_TRUE(set_by(day.up().HumMaxJ, w.hgp_last));
  EXPECT_TRUE(set_by(day.down().HumMinJ, w.hgp_last, -1));
  EXPECT_TRUE(set_by(day.down().HumMaxJ, w.hgp_first, -1));
  EXPECT_TRUE(set_by(day.up().RafMaxJ, w.hgp_last));
  EXPECT_TRUE(set_by(day.down().RafMaxJ, w.hgp_first, -1));
  EXPECT_TRUE(set_by(day.bar().BarSeaMinJ, w.hgp_first));
  EXPECT_TRUE(set_by(day.bar().BarSeaMaxJ, w.hgp_last));
  EXPECT_EQ(day.up().PluieJour, reading_at(w.rain)) << w.rain;
  EXPECT_EQ(day.down().PluieJour, -reading_at(w.rain)) << w.rain;
}

const std::string kHeader = export_header();

struct WindowCase {
  std::string name;
  std::string previous, reference, next;  // record ranges "from|to" in legal time
  int step;
  int NbJourLect;
  YearMonth month;
  int day;  // 1-based day checked
  Windows windows;
};

std::string range(std::string_view from_to, int step) {
  if (from_to.empty()) return {};
  const auto bar = from_to.find('|');
  return records(from_to.substr(0, bar), from_to.substr(bar + 1), step);
}

void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowTest : public ::testing::TestWithParam<WindowCase> {};

// The window as walked_window gives it holds its first and last records and neither of the
// records beside them, `step` seconds apart.
void expect_walked(const DayWindow& window, YearMonth month, int day, std::string_view first,
                   std::string_view last, int step) {
  const std::int64_t day_1 = days_from_civil(month.year, month.month, 1);
  const WalkedWindow walked = walked_window(window, day_1 + day - 1, day_1);
  const auto at = [](std::string_view stamp, int seconds_after) {
    const std::int64_t utc = utc_of(stamp) + seconds_after;
    const std::int64_t legal =
        utc + std::int64_t{3600} * clock_offset_at(UtcMinutes{Minutes{utc / 60}});
    return walked_minutes(legal / 60);
  };
  EXPECT_LE(walked.from, at(first, 0)) << first;
  EXPECT_GT(walked.from, at(first, -step)) << first;
  EXPECT_GT(walked.to, at(last, 0)) << last;
  EXPECT_LE(walked.to, at(last, step)) << last;
}

TEST_P(WindowTest, EachQuantityCoversItsWindow) {
  const WindowCase& c = GetParam();
  const auto outcome =
      walk(kHeader + range(c.previous, c.step), kHeader + range(c.reference, c.step),
           c.next.empty() ? std::nullopt : std::optional(kHeader + range(c.next, c.step)),
           c.NbJourLect, c.month);
  ASSERT_TRUE(outcome.result.complete);
  ASSERT_EQ(outcome.days.size(), static_cast<std::size_t>(c.NbJourLect));
  expect_windows(outcome.days[c.day - 1], c.windows);
  const Windows& w = c.windows;
  expect_walked(kTempMinWindow, c.month, c.day, w.min_first, w.min_last, c.step);
  expect_walked(kTempMaxWindow, c.month, c.day, w.max_first, w.max_last, c.step);
  // The last day's ends where the reference export does, the next one's records before 24 UTC
  // aside.
  if (c.day < c.NbJourLect || c.next.empty()) {
    expect_walked(kUtcDayWindow, c.month, c.day, w.hgp_first, w.hgp_last, c.step);
  }
}

const std::string kJanTail = "30/01/2024 00:00|01/02/2024 00:00";
const std::string kFeb = "01/02/2024 00:00|05/02/2024 00:00";
const std::string kJuneTail = "29/06/2024 00:00|01/07/2024 00:00";
const std::string kJuly = "01/07/2024 00:00|05/07/2024 00:00";
const std::string kFebTail = "28/02/2024 00:00|01/03/2024 00:00";
const std::string kMarch = "01/03/2024 00:00|01/04/2024 00:00";
const std::string kAprilStart = "01/04/2024 00:00|01/04/2024 12:00";
const std::string kSeptTail = "29/09/2024 00:00|01/10/2024 00:00";
const std::string kOctober = "01/10/2024 00:00|29/10/2024 00:00";

INSTANTIATE_TEST_SUITE_P(
    DayWalk, WindowTest,
    ::testing::Values(
        WindowCase{.name = "winter_5min_day1",
                   .previous = kJanTail,
                   .reference = kFeb,
                   .next = "",
                   .step = 300,
                   .NbJourLect = 3,
                   .month = {2024, 2},
                   .day = 1,
                   .windows = {.min_first = "31/01/2024 19:00",
                               .min_last = "01/02/2024 18:55",
                               .max_first = "01/02/2024 07:00",
                               .max_last = "02/02/2024 06:55",
                               .hgp_first = "01/02/2024 01:00",
                               .hgp_last = "02/02/2024 00:55",
                               .rain = "02/02/2024 06:55"}},
        WindowCase{.name = "winter_5min_day2",
                   .previous = kJanTail,
                   .reference = kFeb,
                   .next = "",
                   .step = 300,
                   .NbJourLect = 3,
                   .month = {2024, 2},
                   .day = 2,
                   .windows = {.min_first = "01/02/2024 19:00",
                               .min_last = "02/02/2024 18:55",
                               .max_first = "02/02/2024 07:00",
                               .max_last = "03/02/2024 06:55",
                               .hgp_first = "02/02/2024 01:00",
                               .hgp_last = "03/02/2024 00:55",
                               .rain = "03/02/2024 06:55"}},
        WindowCase{.name = "summer_5min_day1",
                   .previous = kJuneTail,
                   .reference = kJuly,
                   .next = "",
                   .step = 300,
                   .NbJourLect = 3,
                   .month = {2024, 7},
                   .day = 1,
                   .windows = {.min_first = "30/06/2024 20:00",
                               .min_last = "01/07/2024 19:55",
                               .max_first = "01/07/2024 08:00",
                               .max_last = "02/07/2024 07:55",
                               .hgp_first = "01/07/2024 02:00",
                               .hgp_last = "02/07/2024 01:55",
                               .rain = "02/07/2024 07:55"}},
        WindowCase{.name = "summer_5min_day2",
                   .previous = kJuneTail,
                   .reference = kJuly,
                   .next = "",
                   .step = 300,
                   .NbJourLect = 3,
                   .month = {2024, 7},
                   .day = 2,
                   .windows = {.min_first = "01/07/2024 20:00",
                               .min_last = "02/07/2024 19:55",
                               .max_first = "02/07/2024 08:00",
                               .max_last = "03/07/2024 07:55",
                               .hgp_first = "02/07/2024 02:00",
                               .hgp_last = "03/07/2024 01:55",
                               .rain = "03/07/2024 07:55"}},
        // With one-minute records the 06 and 18 UTC limit records are those stamped hh:59.
        // The previous month's limit is the full 18 UTC: 19:00, not 18:59.
        WindowCase{.name = "winter_1min_day1",
                   .previous = kJanTail,
                   .reference = kFeb,
                   .next = "",
                   .step = 60,
                   .NbJourLect = 3,
                   .month = {2024, 2},
                   .day = 1,
                   .windows = {.min_first = "31/01/2024 19:00",
                               .min_last = "01/02/2024 18:58",
                               .max_first = "01/02/2024 06:59",
                               .max_last = "02/02/2024 06:58",
                               .hgp_first = "01/02/2024 01:00",
                               .hgp_last = "02/02/2024 00:59",
                               .rain = "02/02/2024 06:58"}},
        WindowCase{.name = "winter_1min_day2",
                   .previous = kJanTail,
                   .reference = kFeb,
                   .next = "",
                   .step = 60,
                   .NbJourLect = 3,
                   .month = {2024, 2},
                   .day = 2,
                   .windows = {.min_first = "01/02/2024 18:59",
                               .min_last = "02/02/2024 18:58",
                               .max_first = "02/02/2024 06:59",
                               .max_last = "03/02/2024 06:58",
                               .hgp_first = "02/02/2024 01:00",
                               .hgp_last = "03/02/2024 00:59",
                               .rain = "03/02/2024 06:58"}},
        // The last Sunday of March counts as summer from its first minute: the Saturday's 24 UTC
        // limit record is the first one at 02:00 or later, here 03:00 after the clocks went on.
        WindowCase{.name = "march_change_saturday",
                   .previous = kFebTail,
                   .reference = kMarch,
                   .next = kAprilStart,
                   .step = 300,
                   .NbJourLect = 31,
                   .month = {2024, 3},
                   .day = 30,
                   .windows = {.min_first = "29/03/2024 19:00",
                               .min_last = "30/03/2024 18:55",
                               .max_first = "30/03/2024 07:00",
                               .max_last = "31/03/2024 07:55",
                               .hgp_first = "30/03/2024 01:00",
                               .hgp_last = "31/03/2024 01:55",
                               .rain = "31/03/2024 07:55"}},
        // The month's last day: the maximum temperature and the rain run on into the next-month
        // file, humidity, gust and pressure stop with the reference file.
        WindowCase{.name = "march_change_sunday_month_end",
                   .previous = kFebTail,
                   .reference = kMarch,
                   .next = kAprilStart,
                   .step = 300,
                   .NbJourLect = 31,
                   .month = {2024, 3},
                   .day = 31,
                   .windows = {.min_first = "30/03/2024 19:00",
                               .min_last = "31/03/2024 19:55",
                               .max_first = "31/03/2024 08:00",
                               .max_last = "01/04/2024 07:55",
                               .hgp_first = "31/03/2024 03:00",
                               .hgp_last = "31/03/2024 23:55",
                               .rain = "01/04/2024 07:55"}},
        // The last Sunday of October counts as winter from its first minute: the Saturday's 24 UTC
        // limit record is the first one at 01:00 or later on the Sunday.
        WindowCase{.name = "october_change_saturday",
                   .previous = kSeptTail,
                   .reference = kOctober,
                   .next = "",
                   .step = 300,
                   .NbJourLect = 27,
                   .month = {2024, 10},
                   .day = 26,
                   .windows = {.min_first = "25/10/2024 20:00",
                               .min_last = "26/10/2024 19:55",
                               .max_first = "26/10/2024 08:00",
                               .max_last = "27/10/2024 06:55",
                               .hgp_first = "26/10/2024 02:00",
                               .hgp_last = "27/10/2024 00:55",
                               .rain = "27/10/2024 06:55"}},
        WindowCase{.name = "previous_month_limit_in_summer",
                   .previous = "30/03/2024 00:00|01/04/2024 00:00",
                   .reference = "01/04/2024 00:00|04/04/2024 00:00",
                   .next = "",
                   .step = 300,
                   .NbJourLect = 2,
                   .month = {2024, 4},
                   .day = 1,
                   .windows = {.min_first = "31/03/2024 20:00",
                               .min_last = "01/04/2024 19:55",
                               .max_first = "01/04/2024 08:00",
                               .max_last = "02/04/2024 07:55",
                               .hgp_first = "01/04/2024 02:00",
                               .hgp_last = "02/04/2024 01:55",
                               .rain = "02/04/2024 07:55"}}),
    [](const auto& info) { return info.param.name; });

TEST(DayWalk, AGapHoldsTheLimitUntilTheFirstRecordAfterIt) {
  const std::string reference = records("01/02/2024 00:00", "02/02/2024 05:00", 300) +
                                records("02/02/2024 09:00", "05/02/2024 00:00", 300);
  const auto outcome = walk(kHeader + records(kJanTail.substr(0, 16), "01/02/2024 00:00", 300),
                            kHeader + reference, std::nullopt, 2, {2024, 2});
  ASSERT_EQ(outcome.days.size(), 2u);
  EXPECT_TRUE(set_by(outcome.days[0].up().TempMaxJ, "02/02/2024 04:55"));
  EXPECT_EQ(outcome.days[0].up().PluieJour, reading_at("02/02/2024 04:55"));
  EXPECT_TRUE(set_by(outcome.days[1].down().TempMaxJ, "02/02/2024 09:00", -1));
  EXPECT_TRUE(set_by(outcome.days[0].up().HumMaxJ, "02/02/2024 00:55"));
}

// A record as the walk places it: its legal stamp taken back to UTC with its date's offset.
struct Placed {
  std::int64_t utc;  // the instant it was made, which its readings encode
  std::string stamp;
  std::int64_t instant;
};

// The records from legal stamp `from` to `to` (exclusive), every `step` seconds.
std::vector<Placed> placed_records(std::string_view from, std::string_view to, int step) {
  std::vector<Placed> placed;
  for (std::int64_t utc = utc_of(from); utc < utc_of(to); utc += step) {
    const std::string stamp = legal_stamp_of(utc);
    const std::int64_t as_written = samplegen::seconds_from_civil(civil_of(stamp));
    placed.push_back({utc, stamp, as_written - std::int64_t{HiverEteDate(stamp)} * 3600});
  }
  return placed;
}

// The records placed in [from, to).
std::vector<Placed> within(const std::vector<Placed>& records, std::int64_t from, std::int64_t to) {
  std::vector<Placed> inside;
  for (const Placed& r : records) {
    if (r.instant >= from && r.instant < to) inside.push_back(r);
  }
  return inside;
}

// The extreme was set by `record`, or is the sentinel when the window held none.
::testing::AssertionResult set_by_record(const TimedExtreme& extreme, const Placed* record,
                                         double sign) {
  if (record == nullptr) return is_sentinel(extreme);
  return set_by(extreme, record->stamp, sign);
}

// Each value of the day comes from the records inside its own window, and only from them. The
// limits are those of the walk, one minute short of 06 and 18 UTC, 18 UTC in full in the
// previous month.
void expect_from_own_windows(const FinishedDay& day, std::int64_t midnight_utc,
                             const std::vector<Placed>& previous,
                             const std::vector<Placed>& reference, bool first_day) {
  SCOPED_TRACE("day " + day.date);
  constexpr std::int64_t kHour = 3600;
  constexpr std::int64_t kDay = 24 * kHour;
  const std::int64_t at_06 = midnight_utc + 6 * kHour - 60;
  const std::int64_t at_18 = midnight_utc + 18 * kHour - 60;
  std::vector<Placed> min_window = within(reference, at_18 - kDay, at_18);
  if (first_day) {
    min_window = within(previous, midnight_utc - 6 * kHour, midnight_utc);
    for (const Placed& r : within(reference, midnight_utc - kDay, at_18)) min_window.push_back(r);
  }
  const auto max_window = within(reference, at_06, at_06 + kDay);
  const auto hgp_window = within(reference, midnight_utc, midnight_utc + kDay);
  const auto night = within(reference, midnight_utc + kDay, at_06 + kDay);
  const auto first = [](const std::vector<Placed>& w) { return w.empty() ? nullptr : &w.front(); };
  const auto last = [](const std::vector<Placed>& w) { return w.empty() ? nullptr : &w.back(); };
  EXPECT_TRUE(set_by_record(day.up().TempMinJ, first(min_window), 1));
  EXPECT_TRUE(set_by_record(day.down().TempMinJ, last(min_window), -1));
  EXPECT_TRUE(set_by_record(day.up().TempMaxJ, last(max_window), 1));
  EXPECT_TRUE(set_by_record(day.down().TempMaxJ, first(max_window), -1));
  EXPECT_TRUE(set_by_record(day.up().HumMinJ, first(hgp_window), 1));
  EXPECT_TRUE(set_by_record(day.up().HumMaxJ, last(hgp_window), 1));
  EXPECT_TRUE(set_by_record(day.down().HumMinJ, last(hgp_window), -1));
  EXPECT_TRUE(set_by_record(day.up().RafMaxJ, last(hgp_window), 1));
  EXPECT_TRUE(set_by_record(day.down().RafMaxJ, first(hgp_window), -1));
  EXPECT_TRUE(set_by_record(day.bar().BarSeaMinJ, first(hgp_window), 1));
  EXPECT_TRUE(set_by_record(day.bar().BarSeaMaxJ, last(hgp_window), 1));
  const double rain = night.empty() ? kSentinelValue : reading_at_utc(night.back().utc);
  EXPECT_EQ(day.up().PluieJour, rain);
}

struct OutageCase {
  std::string name;
  YearMonth month;
  int NbJourLect;
  std::string gap_from, gap_to;  // legal stamps of the records left out
  int step = 300;
};

void PrintTo(const OutageCase& c, std::ostream* os) {
  *os << c.name;
}

class Outage : public ::testing::TestWithParam<OutageCase> {};

// A logger that stopped: every day keeps its row under its own date, the days after the outage
// are not shifted, and each value stands on the records of its own window alone.
TEST_P(Outage, EachDayStandsOnItsOwnRecords) {
  const OutageCase& c = GetParam();
  const YearMonth before = month_before(c.month);
  const YearMonth after = month_after(c.month);
  const auto stamp = [](YearMonth m, int day) {
    return date_text(day, m.month, m.year) + " 00:00";
  };
  const std::string month_start = stamp(c.month, 1);
  const std::string records_end = c.NbJourLect + 2 > days_in_month(c.month.year, c.month.month)
                                      ? stamp(after, 3)
                                      : stamp(c.month, c.NbJourLect + 2);
  const auto previous = placed_records(stamp(before, days_in_month(before.year, before.month) - 1),
                                       month_start, c.step);
  auto reference = placed_records(month_start, c.gap_from, c.step);
  for (const Placed& r : placed_records(c.gap_to, records_end, c.step)) reference.push_back(r);
  const auto text = [](const std::vector<Placed>& placed, int step) {
    std::string lines;
    for (const Placed& r : placed) {
      lines += records(r.stamp, legal_stamp_of(r.utc + step), step);
    }
    return lines;
  };
  const auto outcome = walk(kHeader + text(previous, c.step), kHeader + text(reference, c.step),
                            std::nullopt, c.NbJourLect, c.month);
  ASSERT_TRUE(outcome.result.complete);
  ASSERT_EQ(outcome.days.size(), static_cast<std::size_t>(c.NbJourLect));
  for (int K = 1; K <= c.NbJourLect; ++K) {
    const FinishedDay& day = outcome.days[K - 1];
    EXPECT_EQ(day.date, date_text(K, c.month.month, c.month.year));
    const std::int64_t midnight = samplegen::seconds_from_civil({c.month.year, c.month.month, K});
    expect_from_own_windows(day, midnight, previous, reference, K == 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DayWalk, Outage,
    ::testing::Values(
        OutageCase{"one_evening", {2024, 2}, 20, "14/02/2024 19:00", "15/02/2024 03:00"},
        OutageCase{"one_night_across_06UTC", {2024, 2}, 20, "15/02/2024 05:00", "15/02/2024 09:00"},
        OutageCase{"one_whole_day", {2024, 2}, 20, "15/02/2024 00:00", "16/02/2024 00:00"},
        OutageCase{"two_days", {2024, 2}, 20, "15/02/2024 10:00", "17/02/2024 14:00"},
        OutageCase{"two_days_one_minute_records",
                   {2024, 7},
                   20,
                   "15/07/2024 10:00",
                   "17/07/2024 14:00",
                   60},
        OutageCase{"the_first_day", {2024, 2}, 5, "01/02/2024 00:00", "02/02/2024 00:00"},
        OutageCase{
            "the_first_day_and_its_morning", {2024, 2}, 5, "01/02/2024 00:00", "02/02/2024 10:00"},
        OutageCase{
            "across_the_spring_change", {2025, 3}, 30, "29/03/2025 20:00", "30/03/2025 12:00"},
        OutageCase{
            "across_the_autumn_change", {2024, 10}, 29, "26/10/2024 21:00", "27/10/2024 12:00"}),
    [](const auto& info) { return info.param.name; });

// An outage that reaches the export's end cannot be told from an export cut short: the days
// before it are closed and the walk says where the records ran out.
TEST(DayWalk, AnOutageThatReachesTheExportsEndClosesTheDaysBeforeIt) {
  const auto outcome =
      walk(kHeader + records("28/01/2024 00:00", "01/02/2024 00:00", 300),
           kHeader + records("01/02/2024 00:00", "29/02/2024 10:00", 300),
           kHeader + records("01/03/2024 00:00", "01/03/2024 12:00", 300), 29, {2024, 2});
  EXPECT_FALSE(outcome.result.complete);
  EXPECT_EQ(outcome.result.days_closed, 28);
  ASSERT_EQ(outcome.days.size(), 28u);
  EXPECT_EQ(outcome.days.back().date, "28/02/2024");
  EXPECT_TRUE(outcome.result.ended_early.ends_with("reference.txt"));
}

TEST(DayWalk, ADayWithoutReadingsGivesSentinelsAndTheNextReadingReplacesThem) {
  const auto all_missing = [](std::int64_t utc, std::vector<std::string>& cells) {
    if (utc >= utc_of("01/02/2024 18:00") && utc < utc_of("03/02/2024 08:00")) {
      for (std::size_t i = 1; i < cells.size(); ++i) {
        if (!cells[i].empty()) cells[i] = "- - - -";
      }
    }
  };
  const auto outcome =
      walk(kHeader + records("31/01/2024 00:00", "01/02/2024 00:00", 300),
           kHeader + records("01/02/2024 00:00", "05/02/2024 00:00", 300, all_missing),
           std::nullopt, 3, {2024, 2});
  ASSERT_EQ(outcome.days.size(), 3u);
  const FinishedDay& empty = outcome.days[1];
  EXPECT_EQ(empty.date, "02/02/2024");
  for (const DayJSet& set : {empty.up(), empty.down()}) {
    for (const TimedExtreme* e :
         {&set.TempMinJ, &set.TempMaxJ, &set.HumMinJ, &set.HumMaxJ, &set.RafMaxJ}) {
      EXPECT_TRUE(is_sentinel(*e));
    }
    EXPECT_EQ(set.PluieJour, kSentinelValue);
  }
  EXPECT_TRUE(is_sentinel(empty.bar().BarSeaMinJ));
  EXPECT_TRUE(is_sentinel(empty.bar().BarSeaMaxJ));
  // Day 3's minimum started from a missing limit record; its first reading replaces the
  // sentinel whatever its value.
  EXPECT_TRUE(set_by(outcome.days[2].up().TempMinJ, "03/02/2024 08:00"));
  EXPECT_TRUE(set_by(outcome.days[2].down().TempMaxJ, "03/02/2024 08:00", -1));
}

TEST(DayWalk, NoDayToSummariseStillReadsUpToTheFirstMorning) {
  // The reference file ends before 06 UTC of day 1: normal when no day is summarised.
  const auto outcome = walk(kHeader + records("31/01/2024 00:00", "01/02/2024 00:00", 300),
                            kHeader + records("01/02/2024 00:00", "01/02/2024 03:00", 300),
                            std::nullopt, 0, {2024, 2});
  EXPECT_TRUE(outcome.result.complete);
  EXPECT_EQ(outcome.result.days_closed, 0);
  EXPECT_TRUE(outcome.days.empty());
}

struct TailCase {
  std::string name;
  Edit edit;
  std::string previous_to;  // end of the previous-month records
  std::string expected_min_first;
};

void PrintTo(const TailCase& c, std::ostream* os) {
  *os << c.name;
}

class PreviousMonthTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(PreviousMonthTail, StartsDayOnesMinimum) {
  const TailCase& c = GetParam();
  const auto outcome = walk(kHeader + records("30/01/2024 00:00", c.previous_to, 300, c.edit),
                            kHeader + records("01/02/2024 00:00", "03/02/2024 00:00", 300),
                            std::nullopt, 1, {2024, 2});
  ASSERT_EQ(outcome.days.size(), 1u);
  EXPECT_TRUE(set_by(outcome.days[0].up().TempMinJ, c.expected_min_first));
}

INSTANTIATE_TEST_SUITE_P(
    DayWalk, PreviousMonthTail,
    ::testing::Values(
        // A very low temperature before 19:00 of the last day counts for nothing.
        TailCase{"records_before_the_limit_count_for_nothing",
                 [](std::int64_t utc, std::vector<std::string>& cells) {
                   if (utc == utc_of("31/01/2024 18:55")) cells[kUp] = "-500";
                 },
                 "01/02/2024 00:00", "31/01/2024 19:00"},
        // A missing limit record starts the sentinel, which the next reading replaces.
        TailCase{"missing_limit_record",
                 [](std::int64_t utc, std::vector<std::string>& cells) {
                   if (utc == utc_of("31/01/2024 19:00")) cells[kUp] = "----";
                 },
                 "01/02/2024 00:00", "31/01/2024 19:05"},
        // Without a record at 18 UTC of the last day the file's last record starts the minimum.
        TailCase{"file_ends_before_the_limit", {}, "31/01/2024 12:00", "31/01/2024 11:55"}),
    [](const auto& info) { return info.param.name; });

TEST(DayWalk, APreviousMonthFileWithoutRecordsStartsTheSentinel) {
  const auto outcome = walk(kHeader, kHeader + records("01/02/2024 00:00", "03/02/2024 00:00", 300),
                            std::nullopt, 1, {2024, 2});
  ASSERT_EQ(outcome.days.size(), 1u);
  // The sentinel gave way to the first record of the reference file.
  EXPECT_TRUE(set_by(outcome.days[0].up().TempMinJ, "01/02/2024 00:00"));
}

TEST(DayWalk, InputThatEndsEarlyClosesOnlyTheFinishedDays) {
  struct Case {
    std::string name;
    std::string reference_to;
    bool with_next;
    int NbJourLect;
    int days_closed;
    std::string file;
  };
  const std::string previous = kHeader + records(kFebTail.substr(0, 16), "01/03/2024 00:00", 300);
  for (const Case& c : {
           // Mid-month: the reference file stops on day 3 before 18 UTC.
           Case{"truncated_mid_month", "03/03/2024 12:00", false, 4, 2, "reference.txt"},
           // Month end without the next-month file: the last night has no records.
           Case{"month_end_without_next_file", "01/04/2024 00:00", false, 31, 30, "reference.txt"},
           // The next-month file has its header only.
           Case{"next_file_without_records", "01/04/2024 00:00", true, 31, 30, "next.txt"},
           // The reference file has its header only, or ends before 00 UTC of day 1.
           Case{"reference_without_records", "01/03/2024 00:00", false, 4, 0, "reference.txt"},
           Case{"reference_ends_before_00_utc", "01/03/2024 00:30", false, 4, 0, "reference.txt"},
       }) {
    SCOPED_TRACE(c.name);
    const auto outcome =
        walk(previous, kHeader + records("01/03/2024 00:00", c.reference_to, 300),
             c.with_next ? std::optional(kHeader) : std::nullopt, c.NbJourLect, {2024, 3});
    EXPECT_FALSE(outcome.result.complete);
    EXPECT_EQ(outcome.result.days_closed, c.days_closed);
    EXPECT_EQ(outcome.days.size(), static_cast<std::size_t>(c.days_closed));
    EXPECT_TRUE(outcome.result.ended_early.ends_with(c.file)) << outcome.result.ended_early;
  }
}

TEST(DayWalk, AHandOverHappensOnTheLastDayWhateverTheCalendar) {
  // Mid-month run with a next-month file: the last night is read from that file, whose records
  // all lie past the night's limit, so that they count for nothing.
  const std::string next = records(
      "01/03/2024 00:00", "01/03/2024 12:00", 300,
      [](std::int64_t, std::vector<std::string>& cells) { cells[kUp + kRainOffset] = "77"; });
  const auto outcome = walk(kHeader + records("30/01/2024 00:00", "01/02/2024 00:00", 300),
                            kHeader + records("01/02/2024 00:00", "10/02/2024 00:00", 300),
                            kHeader + next, 2, {2024, 2});
  ASSERT_EQ(outcome.days.size(), 2u);
  EXPECT_EQ(outcome.days[0].up().PluieJour, reading_at("02/02/2024 06:55"));
  EXPECT_EQ(outcome.days[1].up().PluieJour, kSentinelValue);
  EXPECT_TRUE(set_by(outcome.days[1].up().TempMaxJ, "03/02/2024 00:55"));
}

// A record without a date in the evening cannot be the 24 UTC limit: it is applied like the
// others, with the time of the record before it.
TEST(DayWalk, AnEveningRecordWithoutADateTakesTheTimeOfTheOneBefore) {
  const std::string reference =
      kHeader + records("01/02/2024 00:00", "03/02/2024 00:00", 300,
                        [](std::int64_t utc, std::vector<std::string>& cells) {
                          if (utc != utc_of("01/02/2024 21:00")) return;
                          cells[0] = "";
                          cells[kUp + kHumidityOffset] = "99999";
                        });
  const auto outcome = walk(kHeader + records("31/01/2024 00:00", "01/02/2024 00:00", 300),
                            reference, std::nullopt, 1, {2024, 2});
  ASSERT_EQ(outcome.days.size(), 1u);
  EXPECT_EQ(outcome.days[0].up().HumMaxJ, (TimedExtreme{99999, "20:55"}));
}

TEST(DayWalk, ConversionErrorsNameTheFileAndLine) {
  struct Case {
    std::string name;
    std::string bad_stamp;  // record whose cell is spoiled
    std::function<void(std::vector<std::string>&)> spoil;
    std::string message;
  };
  for (const Case& c : {
           Case{"bad_temperature", "01/02/2024 10:00", [](auto& cells) { cells[kDown] = "12,5"; },
                "\"12,5\" is an invalid float"},
           Case{"nul_in_a_cell", "01/02/2024 10:00", [](auto& cells) { cells[kDown] = "-3\0.5"s; },
                "\"-3\0.5\" is an invalid float"s},
           Case{"bad_hour", "01/02/2024 10:00", [](auto& cells) { cells[0] = "01/02/2024 1x:00"; },
                "\"1x\" is an invalid integer"},
           Case{"impossible_date_in_the_evening", "01/02/2024 21:00",
                [](auto& cells) { cells[0] = "30/02/2024 21:00"; },
                "\"30/02/2024\" is not a valid date"},
           Case{"impossible_time_by_day", "01/02/2024 10:00",
                [](auto& cells) { cells[0] = "01/02/2024 10:60"; },
                "\"01/02/2024 10:60\" is not a valid date and time"},
       }) {
    SCOPED_TRACE(c.name);
    const std::string reference =
        kHeader + records("01/02/2024 00:00", "03/02/2024 00:00", 300,
                          [&](std::int64_t utc, std::vector<std::string>& cells) {
                            if (utc == utc_of(c.bad_stamp)) c.spoil(cells);
                          });
    const long line = 8 + (utc_of(c.bad_stamp) - utc_of("01/02/2024 00:00")) / 300;
    try {
      walk(kHeader + records("31/01/2024 00:00", "01/02/2024 00:00", 300), reference, std::nullopt,
           1, {2024, 2});
      ADD_FAILURE() << "no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.diagnostic(), "reference.txt:" + std::to_string(line) + ": " + c.message);
      EXPECT_TRUE(error.file().ends_with("reference.txt")) << error.file();
      EXPECT_EQ(error.line(), line);
    }
  }
}

// Searched through the whole export, every previous-month record up to its limit record is dated,
// and a date-time that does not convert ends the run at its line; the records after the limit
// are not dated, but every record's date and time, where they are digits, must be a calendar
// date and a time of day. (Found from the end of the export, the records before the evening are
// not read: see PreviousEveningFromTheEnd.)
TEST(DayWalk, PreviousMonthRecordsAreDatedUpToTheLimit) {
  struct Case {
    std::string name;
    std::string stamp;  // the record whose date-time is spoiled
    std::string spoiled;
    std::string message;  // empty: no error
  };
  for (const Case& c : {
           Case{"bad_hour", "30/01/2024 10:00", "30/01/2024 1x:00", "\"1x\" is an invalid integer"},
           Case{"bad_day", "31/01/2024 10:00", "3x/01/2024 10:00", "\"3x\" is an invalid integer"},
           Case{"no_month_on_the_last_day", "31/01/2024 10:00", "31/13/2024 10:00",
                "\"31/13/2024\" is not a valid date"},
           Case{"no_month_on_another_day", "30/01/2024 10:00", "30/13/2024 10:00",
                "\"30/13/2024\" is not a valid date"},
           Case{"bad_hour_after_the_limit", "31/01/2024 20:00", "31/01/2024 2x:00", ""},
           Case{"no_such_hour_after_the_limit", "31/01/2024 20:00", "31/01/2024 24:00",
                "\"31/01/2024 24:00\" is not a valid date and time"},
       }) {
    SCOPED_TRACE(c.name);
    const std::string previous =
        kHeader + records("30/01/2024 00:00", "01/02/2024 00:00", 300,
                          [&](std::int64_t utc, std::vector<std::string>& cells) {
                            if (utc == utc_of(c.stamp)) cells[0] = c.spoiled;
                          });
    const long line = 8 + (utc_of(c.stamp) - utc_of("30/01/2024 00:00")) / 300;
    try {
      const auto outcome =
          walk(previous, kHeader + records("01/02/2024 00:00", "03/02/2024 00:00", 300),
               std::nullopt, 1, {2024, 2}, false, PreviousSearch::WholeFile);
      EXPECT_EQ(c.message, "");
      EXPECT_EQ(outcome.days.size(), 1u);
    } catch (const RunError& error) {
      EXPECT_EQ(error.diagnostic(), "previous.txt:" + std::to_string(line) + ": " + c.message);
    }
  }
}

// The previous month's limit test compares the day of the month and the minutes alone: a record
// stamped on day 31 of another month, early in the file, is the limit record of a search through
// the whole export. (From the end, the search stops at the last record before the evening.)
TEST(DayWalk, ThePreviousMonthsLimitTestIgnoresTheMonth) {
  const std::string previous =
      kHeader + records("30/01/2024 00:00", "01/02/2024 00:00", 300,
                        [](std::int64_t utc, std::vector<std::string>& cells) {
                          if (utc == utc_of("30/01/2024 05:00")) cells[0] = "31/12/2023 23:00";
                        });
  const auto outcome =
      walk(previous, kHeader + records("01/02/2024 00:00", "03/02/2024 00:00", 300), std::nullopt,
           1, {2024, 2}, false, PreviousSearch::WholeFile);
  ASSERT_EQ(outcome.days.size(), 1u);
  EXPECT_EQ(outcome.days[0].up().TempMinJ, (TimedExtreme{reading_at("30/01/2024 05:00"), "23:00"}));
}

TEST(DayWalk, ABadCellThatNoPhaseReadsEndsNothing) {
  // Before its limit record the previous-month search reads only the date-time cell.
  const std::string previous = records("31/01/2024 00:00", "01/02/2024 00:00", 300,
                                       [](std::int64_t utc, std::vector<std::string>& cells) {
                                         if (utc < utc_of("31/01/2024 12:00")) cells[kUp] = "bad";
                                       });
  const auto outcome =
      walk(kHeader + previous, kHeader + records("01/02/2024 00:00", "03/02/2024 00:00", 300),
           std::nullopt, 1, {2024, 2});
  EXPECT_TRUE(outcome.result.complete);
  EXPECT_EQ(outcome.days.size(), 1u);
}

}  // namespace
}  // namespace tavrolin::test
