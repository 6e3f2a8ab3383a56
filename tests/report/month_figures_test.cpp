/*
 * Checks the monthly figures worked from daily values: means, extremes, totals, counts of days and
 * degree days, with their dates, times, missing days, verdicts and flagged values. Several tests
 * write days as short texts, turn them into ReportDays with month_of, and compare the named
 * results of month_figures through expect_figures. Flags have to be put on the days before the
 * figures are computed, since the figures gather them then. The verdict rule and the parser of the
 * tables' values are also tested directly, without a month.
 */
#include "report/month_figures.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "report_fixture.hpp"

namespace tavrolin::report_test {
namespace {

// A figure as the month table shows it.
struct Expected {
  std::string value;
  // The defaults stand for a valid figure with no day of its own and nothing missing, so a case
  // writes only what differs from that.
  std::string date = "";
  std::string time = "";
  int missing_days = 0;
  bool valid = true;
};

// station_position counts within the result of month_figures, which lists only stations with
// readings: BAR is at 1 there although its station index is 2. A position past the end throws from
// at(). The map sorts by name, so the figures' own order is lost.
std::map<std::string, Figure> figures_by_name(const std::vector<ReportDay>& days,
                                              std::size_t station_position) {
  const std::vector<StationFigures> all = month_figures(iss_and_bar(), days);
  std::map<std::string, Figure> by_name;
  for (const Figure& f : all.at(station_position).figures)
    by_name[std::string(figure_name(f.id))] = f;
  return by_name;
}

// Compares just the figures named in expected; others the station has go unchecked. The first day
// text is 1 February 2024, the next the 2nd, and so on.
void expect_figures(const std::vector<DayText>& days, std::size_t station_position,
                    const std::map<std::string, Expected>& expected) {
  const auto figures = figures_by_name(month_of(days), station_position);
  for (const auto& [name, want] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(figures.contains(name));
    const Figure& got = figures.at(name);
    EXPECT_EQ(got.value, want.value);
    EXPECT_EQ(got.date, want.date);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.missing_days, want.missing_days);
    EXPECT_EQ(got.valid, want.valid);
  }
}

TEST(MonthFigures, EveryStationWithReadingsGetsItsKindsFiguresInOrder) {
  const std::vector<StationFigures> all =
      month_figures(iss_and_bar(), month_of({DayText{"1.0", "2.0", "0.0", "50", "10"}}));
  ASSERT_EQ(all.size(), 2u);  // the AGR station has none
  EXPECT_EQ(all[0].station, 0u);
  EXPECT_EQ(all[1].station, 2u);
  std::vector<std::string> iss;
  // Names are taken straight from the figures vector, because the order itself is under test and
  // figures_by_name would sort it away.
  for (const Figure& f : all[0].figures) iss.emplace_back(figure_name(f.id));
  EXPECT_EQ(
      iss,
      (std::vector<std::string>{
          "temp_min_mean",       "temp_max_mean",       "temp_mean",       "temp_max_highest",
          "temp_min_lowest",     "temp_min_highest",    "temp_max_lowest", "rain_total",
          "rain_wettest",        "rain_days_1mm",       "rain_days_10mm",  "days_tx_ge_25",
          "days_tx_ge_30",       "days_tn_ge_20",       "days_tn_lt_0",    "days_tx_lt_0",
          "heating_degree_days", "cooling_degree_days", "hum_min_lowest",  "gust_max_highest"}));
  std::vector<std::string> bar;
  for (const Figure& f : all[1].figures) bar.emplace_back(figure_name(f.id));
  EXPECT_EQ(bar, (std::vector<std::string>{"pressure_min_lowest", "pressure_max_highest",
                                           "pressure_mean"}));
}

// Each threshold at its edge: the day just below does not count, the day on it does. A value
// counts as the summary shows it: 24.95 shows as 25.0, -0.04 as -0.0, which is not below zero.
TEST(MonthFigures, ThresholdsCountTheDaysOnTheirEdge) {
  // Rows are days 1 to 7, so the 12.3 of the sixth row makes 2024-02-06 the wettest day. That
  // day's Tx, -0.04, has 0 tenths and stays out of days_tx_lt_0.
  expect_figures(
      {
          {.tn = "19.9", .tx = "24.9", .rain = "0.9"},
          {.tn = "20.0", .tx = "25.0", .rain = "1.0"},
          {.tn = "0.0", .tx = "24.95", .rain = "9.9"},
          {.tn = "-0.04", .tx = "29.9", .rain = "10.0"},
          {.tn = "-0.1", .tx = "30.0", .rain = "0.0"},
          {.tn = "-5.0", .tx = "-0.04", .rain = "12.3"},
          {.tn = "-6.0", .tx = "-0.1", .rain = "0.95"},
      },
      0,
      {
          {"days_tx_ge_25", {"4"}},  // 25.0, 24.95, 29.9, 30.0
          {"days_tx_ge_30", {"1"}},
          {"days_tx_lt_0", {"1"}},  // -0.1 only
          {"days_tn_ge_20", {"1"}},
          {"days_tn_lt_0", {"3"}},    // -0.1, -5.0, -6.0: neither 0.0 nor -0.0
          {"rain_days_1mm", {"5"}},   // 1.0, 9.9, 10.0, 12.3, 0.95 shown as 1.0
          {"rain_days_10mm", {"2"}},  // 10.0, 12.3
          {"rain_total", {"35.1"}},   // 0.9 + 1.0 + 9.9 + 10.0 + 0.0 + 12.3 + 1.0
          {"rain_wettest", {"12.3", "2024-02-06"}},
      });
}

// Means of the values shown, rounded half away from zero; (Tn + Tx) / 2 over the days having
// both; degree days base 18 from each day's (Tn + Tx) / 2.
TEST(MonthFigures, MeansAndDegreeDaysAreWorkedFromTheShownValues) {
  // The third day's half-sum is kept at 17.55: rounding it to 17.6 first would give 0.4 of heating
  // and a sum of 3.4, not 3.45 shown as 3.5. The fourth day's Tx still enters temp_max_mean, which
  // therefore has no missing day. One missing Tn leaves the means valid but makes the degree days
  // invalid, as they are sums.
  expect_figures(
      {
          {.tn = "10.0", .tx = "20.0"},  // mean 15.0: heating 3.0
          {.tn = "18.0", .tx = "19.0"},  // 18.5: cooling 0.5
          {.tn = "15.1", .tx = "20.0"},  // 17.55: heating 0.45
          {.tn = "-", .tx = "30.0"},     // no Tn: out of both degree days and the mean
      },
      0,
      {
          {"temp_min_mean", {"14.4", "", "", 1, true}},        // 43.1 / 3 = 14.366
          {"temp_max_mean", {"22.3"}},                         // 89.0 / 4 = 22.25
          {"temp_mean", {"17.0", "", "", 1, true}},            // (15.0 + 18.5 + 17.55) / 3 = 17.016
          {"heating_degree_days", {"3.5", "", "", 1, false}},  // 3.45
          {"cooling_degree_days", {"0.5", "", "", 1, false}},
      });
  // Ties on both sides of zero: -2.1 / 2 and 2.1 / 2 each move away from it, to -1.1 and 1.1. Both
  // days have a half-sum of 0, so the mean is 0.0 with no minus sign.
  expect_figures({{.tn = "-1.0", .tx = "1.0"}, {.tn = "-1.1", .tx = "1.1"}}, 0,
                 {
                     {"temp_min_mean", {"-1.1"}},  // -1.05
                     {"temp_max_mean", {"1.1"}},   // 1.05
                     {"temp_mean", {"0.0"}},
                 });
}

// The first day of the month wins a tie, with its own time.
TEST(MonthFigures, ExtremesGiveTheFirstDayOfATieWithItsTime) {
  // Days 2 and 3 share their values. Their Tx of 22.5 came at 15:10 on the 2nd and at 13:00 on the
  // 3rd, so a choice by clock time would pick the wrong day; the date decides. Rain carries no
  // time, hence only a date for the wettest day.
  expect_figures(
      {
          {"3.0 06:10", "20.0 14:00", "0.0", "40 15:00", "55.0 16:00", "1010.2 04:00",
           "1020.0 22:00"},
          {"-2.5 05:40", "22.5 15:10", "4.0", "35 13:20", "61.0 11:00", "1001.0 03:30",
           "1025.5 23:00"},
          {"-2.5 07:00", "22.5 13:00", "4.0", "35 14:00", "61.0 17:00", "1001.0 05:00",
           "1025.5 21:00"},
          {"4.0 06:00", "19.0 12:30", "1.0", "50 12:00", "20.0 02:00", "1012.0 06:00",
           "1019.0 20:00"},
      },
      0,
      {
          {"temp_max_highest", {"22.5", "2024-02-02", "15:10"}},
          {"temp_max_lowest", {"19.0", "2024-02-04", "12:30"}},
          {"temp_min_lowest", {"-2.5", "2024-02-02", "05:40"}},
          {"temp_min_highest", {"4.0", "2024-02-04", "06:00"}},
          {"rain_wettest", {"4.0", "2024-02-02"}},
          {"hum_min_lowest", {"35.0", "2024-02-02", "13:20"}},
          {"gust_max_highest", {"61.0", "2024-02-02", "11:00"}},
      });
  // Position 1 is the BAR station. Its mean takes each day's half-sum of lowest and highest
  // pressure: 3041.6 / 3 = 1013.87, shown as 1013.9.
  expect_figures({{.pressure_min = "1010.2 04:00", .pressure_max = "1020.0 22:00"},
                  {.pressure_min = "1001.0 03:30", .pressure_max = "1025.5 23:00"},
                  {.pressure_min = "1001.0 05:00", .pressure_max = "1025.5 21:00"}},
                 1,
                 {
                     {"pressure_min_lowest", {"1001.0", "2024-02-02", "03:30"}},
                     {"pressure_max_highest", {"1025.5", "2024-02-02", "23:00"}},
                     {"pressure_mean", {"1013.9"}},  // (1015.1 + 1013.25 + 1013.25) / 3
                 });
}

// A value of any magnitude the summary can show, on the 18th among ordinary days, takes its
// figures on whichever side it stands, with its day and time, and enters the means and totals
// exactly; a value the size of 1e25 would overflow any machine integer of tenths. 0.05 shows as
// 0.1 and -0.05 as -0.1, and count so.
TEST(MonthFigures, ValuesOfAnyMagnitudeGiveExactFiguresWithTheirDayAndTime) {
  const std::string huge = "10000000000000000000000000.0";  // 1e25 as the summary shows it
  struct Case {
    // Selects the DayText field that c.text replaces on the 18th, so one table covers the seven
    // quantities.
    std::string DayText::*quantity;
    std::string text;
    std::map<std::string, Expected> figures;
  };
  // The other 19 days supply the small digits that a floating-point sum would lose. For a Tx of
  // 1e25 they add 19 * 8.0 = 152, and (1e25 + 152) / 20 ends in 7.6. Their half-sum is 2.5, so
  // heating is 19 * 15.5 = 294.5, and the 18th alone cools: (1e25 - 3) / 2 - 18 ends in 980.5.
  // With -1e25 the 18th heats instead, adding 19.5 in the last digits: 294.5 + 19.5 = 314.0.
  for (const Case& c : {
           Case{&DayText::tx,
                "1e25 10:18",
                {{"temp_max_highest", {huge, "2024-02-18", "10:18"}},
                 {"temp_max_lowest", {"8.0", "2024-02-01", "14:00"}},
                 {"temp_max_mean", {"500000000000000000000007.6"}},
                 {"temp_mean", {"250000000000000000000002.3"}},
                 {"days_tx_ge_30", {"1"}},
                 {"heating_degree_days", {"294.5"}},
                 {"cooling_degree_days", {"4999999999999999999999980.5"}}}},
           Case{&DayText::tx,
                "-1e25 10:18",
                {{"temp_max_lowest", {"-" + huge, "2024-02-18", "10:18"}},
                 {"temp_max_highest", {"8.0", "2024-02-01", "14:00"}},
                 {"temp_max_mean", {"-499999999999999999999992.4"}},
                 {"temp_mean", {"-249999999999999999999997.7"}},
                 {"days_tx_lt_0", {"1"}},
                 {"heating_degree_days", {"5000000000000000000000314.0"}},
                 {"cooling_degree_days", {"0.0"}}}},
           Case{&DayText::tn,
                "1e25 10:18",
                {{"temp_min_highest", {huge, "2024-02-18", "10:18"}},
                 {"temp_min_lowest", {"-3.0", "2024-02-01", "06:00"}},
                 {"temp_min_mean", {"499999999999999999999997.2"}},
                 {"days_tn_ge_20", {"1"}},
                 {"days_tn_lt_0", {"19"}}}},
           Case{&DayText::tn,
                "-1e25 10:18",
                {{"temp_min_lowest", {"-" + huge, "2024-02-18", "10:18"}},
                 {"temp_min_highest", {"-3.0", "2024-02-01", "06:00"}},
                 {"temp_min_mean", {"-500000000000000000000002.9"}},
                 {"temp_mean", {"-249999999999999999999997.4"}},
                 {"heating_degree_days", {"5000000000000000000000308.5"}}}},
           Case{
               &DayText::gust, "1e25 10:18", {{"gust_max_highest", {huge, "2024-02-18", "10:18"}}}},
           Case{&DayText::hum,
                "-1e25 10:18",
                {{"hum_min_lowest", {"-" + huge, "2024-02-18", "10:18"}}}},
           Case{&DayText::rain,
                "1e25",
                {{"rain_total", {"10000000000000000000000019.0"}},
                 {"rain_wettest", {huge, "2024-02-18"}},
                 {"rain_days_10mm", {"1"}}}},
           Case{&DayText::pressure_min,
                "-1e25 10:18",
                {{"pressure_min_lowest", {"-" + huge, "2024-02-18", "10:18"}},
                 {"pressure_max_highest", {"1010.0", "2024-02-01", "22:00"}},
                 {"pressure_mean", {"-249999999999999999999020.0"}}}},
           Case{&DayText::pressure_max,
                "1e25 10:18",
                {{"pressure_max_highest", {huge, "2024-02-18", "10:18"}},
                 {"pressure_min_lowest", {"1000.0", "2024-02-01", "04:00"}},
                 {"pressure_mean", {"250000000000000000000979.8"}}}},
           Case{&DayText::tn,
                "0.05 10:18",
                {{"temp_min_highest", {"0.1", "2024-02-18", "10:18"}},
                 {"temp_min_lowest", {"-3.0", "2024-02-01", "06:00"}},
                 {"temp_min_mean", {"-2.8"}},  // -56.9 / 20 = -2.845
                 {"days_tn_lt_0", {"19"}}}},
           Case{&DayText::tn,
                "-0.05 10:18",
                {{"temp_min_highest", {"-0.1", "2024-02-18", "10:18"}},
                 {"temp_min_mean", {"-2.9"}},  // -57.1 / 20 = -2.855
                 {"days_tn_lt_0", {"20"}},
                 {"heating_degree_days", {"308.6"}}}},
           Case{&DayText::tx,
                "0.05 10:18",
                {{"temp_max_lowest", {"0.1", "2024-02-18", "10:18"}},
                 {"temp_max_highest", {"8.0", "2024-02-01", "14:00"}},
                 {"temp_max_mean", {"7.6"}},            // 152.1 / 20 = 7.605
                 {"heating_degree_days", {"314.0"}}}},  // 313.95
           Case{&DayText::hum, "0.05 10:18", {{"hum_min_lowest", {"0.1", "2024-02-18", "10:18"}}}},
           Case{&DayText::rain,
                "0.05",
                {{"rain_total", {"19.1"}},
                 {"rain_wettest", {"1.0", "2024-02-01"}},
                 {"rain_days_1mm", {"19"}}}},
       }) {
    SCOPED_TRACE(c.text);
    // Equal days tie for the ordinary extremes, which is why those are expected on the 1st.
    std::vector<DayText> days(20, DayText{"-3.0 06:00", "8.0 14:00", "1.0", "50 13:00",
                                          "30.0 15:00", "1000.0 04:00", "1010.0 22:00"});
    days[17].*c.quantity = c.text;
    // Pressure figures belong to the BAR station, at position 1; the other quantities to the ISS
    // at 0.
    expect_figures(
        days, c.quantity == &DayText::pressure_min || c.quantity == &DayText::pressure_max ? 1 : 0,
        c.figures);
  }
}

// A partial day is left out like a missing one: its value, 99.0, would show in every figure.
TEST(MonthFigures, PartialAndMissingDaysAreLeftOutAndCounted) {
  // Tn lacks days 2 to 4 and Tx day 7. A half-sum needs both, so temp_mean lacks the four days
  // together, still with no more than three in a row. Nine days of 2.0 give the rain total of
  // 18.0, and a single missing day already makes it invalid. Texts written without a time are
  // expected at 12:00.
  std::vector<DayText> days(10, DayText{.tn = "1.0", .tx = "5.0", .rain = "2.0"});
  days[1].tn = "99.0 p";
  days[2].tn = "-";
  days[3].tn = "99.0 p";
  days[6].tx = "99.0 p";
  days[7].rain = "99.0 p";
  // With no usable day a lowest or highest has an empty value and date, while a count such as
  // days_tn_ge_20 still shows a number: 0, since the two partial 99.0 are not counted.
  expect_figures(days, 0,
                 {
                     {"temp_min_mean", {"1.0", "", "", 3, true}},  // 3 in a row: still valid
                     {"temp_min_highest", {"1.0", "2024-02-01", "12:00", 3, true}},
                     {"temp_max_highest", {"5.0", "2024-02-01", "12:00", 1, true}},
                     {"temp_mean", {"3.0", "", "", 4, true}},
                     {"days_tn_ge_20", {"0", "", "", 3, false}},
                     {"rain_total", {"18.0", "", "", 1, false}},
                     {"rain_days_1mm", {"9", "", "", 1, false}},
                     {"hum_min_lowest", {"", "", "", 10, false}},  // no day to use
                     {"gust_max_highest", {"", "", "", 10, false}},
                 });
}

TEST(MonthFigures, ANoDayMonthHasNoValues) {
  // The ISS station has to be listed even without a day, since figures_by_name reaches it with
  // at(). Nothing is missing from an empty month, yet no figure is valid: the verdict does not
  // follow from the missing count alone.
  const auto figures = figures_by_name({}, 0);
  for (const auto& [name, figure] : figures) {
    EXPECT_EQ(figure.value, "") << name;
    EXPECT_EQ(figure.missing_days, 0) << name;
    EXPECT_FALSE(figure.valid) << name;
  }
}

// The verdict rules on patterns of missing days ('x') among the days summarised.
TEST(MonthFigures, VerdictRules) {
  struct Case {
    std::string pattern;
    bool mean_valid;
    bool total_valid;
  };
  // Both limits are inclusive: a mean or an extreme stands with up to five missing days and up to
  // three in a row, and falls with a sixth or a fourth. A total or count falls with the first. The
  // patterns run from 10 to 14 days, and the limits stay the same.
  for (const Case& c : {
           Case{"..........", true, true},
           Case{".x........", true, false},
           Case{".xxx......", true, false},    // 3 in a row
           Case{".xxxx.....", false, false},   // 4 in a row
           Case{"xxx.x.x...", true, false},    // 5 in all, 3 in a row
           Case{"x.x.x.x.x.x", false, false},  // 6 in all, none in a row
           Case{"......xxx.xx", true, false},  // the run at the end counts too
           Case{"..........xxxx", false, false},
       }) {
    std::vector<bool> missing;
    for (char ch : c.pattern) missing.push_back(ch == 'x');
    EXPECT_EQ(is_valid(FigureRule::MeanOrExtreme, missing), c.mean_valid) << c.pattern;
    EXPECT_EQ(is_valid(FigureRule::TotalOrCount, missing), c.total_valid) << c.pattern;
  }
}

// The 3 and 5 rules through the figures: partial days break them like missing ones.
TEST(MonthFigures, PartialDaysBreakTheRulesLikeMissingOnes) {
  struct Case {
    std::string name;
    std::vector<int> missing_days, partial_days;  // 1-based
    bool valid;
  };
  // The run of four, days 10 to 13, exists only if the partial days 11 and 12 join the missing 10
  // and 13. In the first two cases no two days touch, so the total alone decides: five hold, six
  // do not.
  for (const Case& c : {
           Case{"five_apart_holds", {2, 9}, {4, 15, 20}, true},
           Case{"six_in_all_breaks", {2, 9, 28}, {4, 15, 20}, false},
           Case{"three_in_a_row_holds", {10}, {11, 12}, true},
           Case{"four_in_a_row_breaks", {10, 13}, {11, 12}, false},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<DayText> days(29, DayText{.tx = "5.0"});
    // The lists are 1-based and the vector is 0-based, hence d - 1; a day 0 would index before its
    // start.
    for (int d : c.missing_days) days[d - 1].tx = "-";
    for (int d : c.partial_days) days[d - 1].tx = "7.0 p";
    const auto figures = figures_by_name(month_of(days), 0);
    const int missing = static_cast<int>(c.missing_days.size() + c.partial_days.size());
    // A partial 7.0 let in would lift the mean above 5.0.
    EXPECT_EQ(figures.at("temp_max_mean").value, "5.0");
    EXPECT_EQ(figures.at("temp_max_mean").missing_days, missing);
    EXPECT_EQ(figures.at("temp_max_mean").valid, c.valid);
    EXPECT_EQ(figures.at("temp_max_highest").valid, c.valid);
    // Counts allow no missing day, so this one is invalid in the valid cases too.
    EXPECT_FALSE(figures.at("days_tx_ge_25").valid);
  }
}

// A figure names the flagged daily values it was set by or counts, the worst first, then by
// date; a flagged value it leaves out (partial, or not the extreme) is not among them.
TEST(MonthFigures, AFigureNamesTheFlaggedValuesItWasSetByOrCounts) {
  std::vector<ReportDay> days = month_of({
      {"1.0 06:00", "10.0 14:00", "2.0", "50", "30 13:00"},
      {"-2.0 05:00", "30.0 15:00", "0.4", "60", "90 14:10"},
      {"3.0 p", "12.0 13:00", "0.0", "55", "20 12:00"},
      {"0.5 04:00", "11.0 15:30", "0.0", "58", "25 11:00"},
  });
  // flag takes the day of the month, then the station index: day 2 of the ISS gets four flags.
  // They change days in place and must precede the call of figures_by_name below.
  flag(days, 2, 0, Quantity::TempMin, Flag::Suspect, QcTest::Spike);
  flag(days, 2, 0, Quantity::TempMax, Flag::Error, QcTest::Range);
  flag(days, 2, 0, Quantity::Rain, Flag::Error, QcTest::RainRise);
  flag(days, 2, 0, Quantity::GustMax, Flag::Error, QcTest::Range);
  flag(days, 3, 0, Quantity::TempMin, Flag::Error, QcTest::Persistence);
  flag(days, 4, 0, Quantity::TempMin, Flag::Suspect, QcTest::Step);
  // Rain has no time, which leaves two spaces in a row in its expected text.
  const auto text = [](const FigureCheck& c) {
    return c.date + " " + c.time + " " + std::string(quantity_name(c.quantity)) + " " +
           std::string(flag_name(c.flag)) + " " + std::string(test_name(c.test));
  };
  struct Case {
    std::string figure;
    Flag qc;
    std::vector<std::string> checks;
  };
  const std::string tn2 = "2024-02-02 05:00 temp_min suspect spike";
  const std::string tn4 = "2024-02-04 04:00 temp_min suspect step";
  const std::string tx2 = "2024-02-02 15:00 temp_max error range";
  const auto figures = figures_by_name(days, 0);
  // Severity orders before date: Tx of the 2nd, an error, stands ahead of that day's suspect Tn,
  // and the two suspect Tn follow by date. A count also names flagged values short of its
  // threshold: the 4th's Tn of 0.5 is not below zero, yet days_tn_lt_0 lists it. An extreme names
  // only the value that set it, so rain_wettest, 2.0 on the 1st, is not touched by the flag on the
  // 2nd's 0.4.
  for (const Case& c : {
           Case{"temp_max_highest", Flag::Error, {tx2}},
           Case{"temp_max_lowest", Flag::None, {}},
           Case{"temp_min_lowest", Flag::Suspect, {tn2}},
           Case{"temp_min_highest", Flag::None, {}},  // the partial 3.0 is left out
           Case{"temp_min_mean", Flag::Suspect, {tn2, tn4}},
           Case{"temp_mean", Flag::Error, {tx2, tn2, tn4}},
           Case{"heating_degree_days", Flag::Error, {tx2, tn2, tn4}},
           Case{"days_tx_ge_25", Flag::Error, {tx2}},
           Case{"days_tn_lt_0", Flag::Suspect, {tn2, tn4}},
           Case{"rain_total", Flag::Error, {"2024-02-02  rain error rain_rise"}},
           Case{"rain_wettest", Flag::None, {}},
           Case{"gust_max_highest", Flag::Error, {"2024-02-02 14:10 gust_max error range"}},
           Case{"hum_min_lowest", Flag::None, {}},
       }) {
    SCOPED_TRACE(c.figure);
    const Figure& f = figures.at(c.figure);
    EXPECT_EQ(f.qc(), c.qc);
    std::vector<std::string> got;
    for (const FigureCheck& check : f.checks) got.push_back(text(check));
    EXPECT_EQ(got, c.checks);
  }
}

// Reads a table's text back as tenths. A bare 7 is 70 tenths, and an empty text, which is how a
// figure without a value is written, gives no number. 1.25 is refused, not rounded to a tenth.
TEST(FigureTenths, ReadsTheTablesValues) {
  EXPECT_EQ(figure_tenths("12.3"), WholeNumber(123));
  EXPECT_EQ(figure_tenths("-0.4"), WholeNumber(-4));
  EXPECT_EQ(figure_tenths("7"), WholeNumber(70));
  // Whatever its magnitude.
  EXPECT_EQ(figure_tenths("10000000000000000000000000.0"),
            WholeNumber::of_tenths_text("10000000000000000000000000.0"));
  EXPECT_EQ(figure_tenths(""), std::nullopt);
  EXPECT_EQ(figure_tenths("-"), std::nullopt);
  EXPECT_EQ(figure_tenths("1x"), std::nullopt);
  // Only the tables' own form: one decimal after a digit.
  for (const char* other : {"1.25", ".5", "-.5", "1.", "1..", "1.2.3"}) {
    EXPECT_EQ(figure_tenths(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace tavrolin::report_test
