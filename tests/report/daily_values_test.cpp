#include "report/daily_values.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>

#include "report_fixture.hpp"

namespace tavrolin::report_test {
namespace {

// A value as the summary shows it, and whether its window's hours let it count.
TEST(DailyValues, AValueIsWhatTheSummaryShowsAndCountsWithTwentyHours) {
  struct Case {
    double value;
    HourMask hours;
    std::optional<WholeNumber> tenths;
    std::string text;
    bool partial;
  };
  for (const Case& c : {
           Case{12.34, kWholeDay, WholeNumber(123), "12.3", false},
           Case{-0.04, kWholeDay, WholeNumber(0), "-0.0", false},
           Case{2.25, kWholeDay, WholeNumber(23), "2.3", false},
           Case{5.0, (HourMask{1} << 20) - 1, WholeNumber(50), "5.0", false},  // 20 hours count
           Case{5.0, kPartialDay, WholeNumber(50), "5.0", true},               // 19 do not
           // Beyond any machine integer of tenths.
           Case{-1e25, kWholeDay, WholeNumber::of_tenths_text("-10000000000000000000000000.0"),
                "-10000000000000000000000000.0", false},
           Case{kSentinelValue, kWholeDay, std::nullopt, "", false},
           Case{9999.04, kWholeDay, std::nullopt, "", false},  // shown as " ---- " too
       }) {
    SCOPED_TRACE(c.value);
    DayJSet day;
    day.TempMaxJ = {c.value, "14:05"};
    day.coverage.TempMax = c.hours;
    const DailyValue v = daily_value(day, Quantity::TempMax);
    EXPECT_EQ(v.tenths(), c.tenths);
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(v.partial(), c.partial);
    EXPECT_EQ(v.counts(), c.tenths.has_value() && !c.partial);
    EXPECT_EQ(v.time, c.tenths ? "14:05" : "");
  }
}

TEST(DailyValues, EachQuantityReadsItsOwnExtremeAndHours) {
  // The texts run Tn, Tx, rain, humidity, gust, lowest and highest pressure; a trailing p makes
  // the value partial. Pressure is read at station index 2, the others at 0.
  const ReportDay day = report_day(
      3, {"1.5 06:10", "9.0 14:00", "0.4", "45 13:00", "30 p", "1001.5 03:00", "1012.0 23:10"});
  EXPECT_EQ(day.value(0, Quantity::TempMin).text, "1.5");
  EXPECT_EQ(day.value(0, Quantity::TempMin).time, "06:10");
  EXPECT_EQ(day.value(0, Quantity::TempMax).text, "9.0");
  EXPECT_EQ(day.value(0, Quantity::HumMax).text, "45.0");
  EXPECT_TRUE(day.value(0, Quantity::GustMax).partial());
  EXPECT_EQ(day.value(0, Quantity::Rain).time, "");
  EXPECT_EQ(day.value(2, Quantity::PressureMin).time, "03:00");
  EXPECT_EQ(day.value(2, Quantity::PressureMax).text, "1012.0");
  EXPECT_EQ(iso_date(day.date), "2024-02-03");
}

// A time and an instant are held in place up to their length; a longer text is refused whole,
// never cut.
TEST(DailyValues, ShortTextsHoldUpToTheirLengthAndRefuseMore) {
  DailyValue v;
  v.time = "23:59";
  v.datetime = "-2147483648-12-31T23:59+14:00";
  EXPECT_EQ(v.time.view(), "23:59");
  EXPECT_EQ(v.datetime.view(), "-2147483648-12-31T23:59+14:00");
  v.logged_time = v.time;
  EXPECT_TRUE(v.differs_from_summary());
  EXPECT_THROW(v.time = "23:59:00", std::length_error);
  EXPECT_EQ(v.time.view(), "23:59");
  v.time.clear();
  EXPECT_TRUE(v.time.empty());
  EXPECT_THROW(v.datetime = std::string(kInstantLength + 1, '9'), std::length_error);
  EXPECT_EQ(v.datetime.view(), "-2147483648-12-31T23:59+14:00");
}

// The texts the checks add are held apart: a copy holds its own, and a text set to "" is gone.
TEST(DailyValues, TextsHeldApartAreCopiedWithTheValue) {
  DailyValue v;
  EXPECT_TRUE(v.datetime.empty());
  v.datetime = "2024-02-03T06:10+01:00";
  v.logged = "12.3";
  DailyValue copy = v;
  v.datetime = "";
  v.logged = "4.0";
  EXPECT_TRUE(v.datetime.empty());
  EXPECT_EQ(copy.datetime.view(), "2024-02-03T06:10+01:00");
  EXPECT_EQ(copy.logged.view(), "12.3");
  copy = v;
  EXPECT_TRUE(copy.datetime.empty());
  EXPECT_EQ(copy.logged.view(), "4.0");
  EXPECT_TRUE(copy == v);
}

// A day keeps the quantities each station's kind gives and no other: the AGR station keeps none,
// and a quantity not kept reads as a value that holds nothing until one is written to it.
TEST(DailyValues, ADayKeepsTheQuantitiesOfEachStationsKindAlone) {
  ReportDay day = report_day(
      3, {"1.5 06:10", "9.0 14:00", "0.4", "45 13:00", "30 p", "1001.5 03:00", "1012.0 23:10"});
  const StationTable table = iss_and_bar();
  ASSERT_EQ(day.values.size(), table.nbstations());
  for (std::size_t n = 0; n < table.nbstations(); ++n) {
    const std::span<const Quantity> given = quantities_of(table.kinds[n]);
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
      SCOPED_TRACE(std::to_string(n) + ", " + std::string(quantity_name(static_cast<Quantity>(q))));
      const bool gives = std::ranges::find(given, static_cast<Quantity>(q)) != given.end();
      EXPECT_EQ(day.values[n].holds(q), gives);
      if (!gives) {
        EXPECT_TRUE(day.value(n, static_cast<Quantity>(q)) == DailyValue{});
      }
    }
  }
  EXPECT_THROW((void)day.values[0].at(kQuantityCount), std::out_of_range);
  const auto pressure = static_cast<std::size_t>(Quantity::PressureMin);
  day.values[0][pressure].text = "1000.0";
  EXPECT_TRUE(day.values[0].holds(pressure));
  EXPECT_EQ(day.value(0, Quantity::PressureMin).text, "1000.0");
  EXPECT_EQ(day.value(0, Quantity::TempMin).text, "1.5");
  EXPECT_EQ(day.value(0, Quantity::Rain).text, "0.4");
}

}  // namespace
}  // namespace tavrolin::report_test
