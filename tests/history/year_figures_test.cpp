// The year's rules over its months' figures: means of the monthly means, sums, extremes with
// their dates, each valid only when every month's is, the missing days summed.
#include "history/year_figures.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "history/year_report.hpp"

namespace tavrolin {
namespace {

// Defaults describe a valid month with no missing day and no date. The checks stay empty, so a
// test that needs them sets them on the returned figure.
Figure month_figure(FigureId id, std::string value, bool valid = true, int missing = 0,
                    std::string date = "", std::string time = "") {
  Figure f;
  f.id = id;
  f.value = std::move(value);
  f.valid = valid;
  f.missing_days = missing;
  f.date = std::move(date);
  f.time = std::move(time);
  return f;
}

// One row of the table: the months given to the rule and what the year's figure must then be. An
// empty optional is a month without that figure, and the length of the list also decides how many
// month lengths the rule receives.
struct YearCase {
  std::string name;
  FigureId id;
  std::vector<std::optional<Figure>> months;
  std::string value;
  std::string date;
  int missing_days;
  bool valid;
};

TEST(YearFigure, CombinesTheMonthsByTheFiguresRule) {
  const FigureId mean = FigureId::TempMean;
  const FigureId high = FigureId::TempMaxHighest;
  const FigureId low = FigureId::TempMinLowest;
  const FigureId total = FigureId::RainTotal;
  const FigureId count = FigureId::RainDays1mm;
  // The values can be followed by hand. 1.0, 2.0 and 2.5 add up to 5.5, a third of which is 1.83
  // and reads 1.8; -1.0 and -1.5 average exactly -1.25, which must give -1.3 and not -1.2. A month
  // that is not valid still enters the value, so 1.0 and 3.0 give 2.0, and only the validity
  // drops. An absent month adds its whole length to the missing days: 2 + 29 makes 31.
  const std::vector<YearCase> cases = {
      {"mean of the monthly means, halves away from zero",
       mean,
       {month_figure(mean, "1.0"), month_figure(mean, "2.0"), month_figure(mean, "2.5")},
       "1.8",
       "",
       0,
       true},
      {"a negative mean rounds away from zero",
       mean,
       {month_figure(mean, "-1.0"), month_figure(mean, "-1.5")},
       "-1.3",
       "",
       0,
       true},
      {"one month not valid makes the mean not valid",
       mean,
       {month_figure(mean, "1.0"), month_figure(mean, "3.0", false, 6)},
       "2.0",
       "",
       6,
       false},
      {"a month without figures counts all its days",
       mean,
       {month_figure(mean, "1.0", true, 2), std::nullopt},
       "1.0",
       "",
       2 + 29,
       false},
      {"highest of the highest, the first on a tie, with its date",
       high,
       {month_figure(high, "30.1", true, 1, "2024-01-05", "14:00"),
        month_figure(high, "31.0", true, 0, "2024-02-07", "15:10"),
        month_figure(high, "31.0", true, 0, "2024-03-01", "13:00")},
       "31.0",
       "2024-02-07",
       1,
       true},
      {"lowest of the lowest, a bound when a month is not valid",
       low,
       {month_figure(low, "-3.0", true, 0, "2024-01-02", "06:00"),
        month_figure(low, "-5.5", false, 7, "2024-02-03", "07:00")},
       "-5.5",
       "2024-02-03",
       7,
       false},
      {"a total is the sum",
       total,
       {month_figure(total, "10.5"), month_figure(total, "0.0"), month_figure(total, "4.6")},
       "15.1",
       "",
       0,
       true},
      {"a count is a whole number",
       count,
       {month_figure(count, "3"), month_figure(count, "12")},
       "15",
       "",
       0,
       true},
      {"a total with a month not valid is not valid",
       total,
       {month_figure(total, "10.5"), month_figure(total, "4.0", false, 1)},
       "14.5",
       "",
       1,
       false},
      {"no month with a value gives no value",
       mean,
       {std::nullopt, std::nullopt},
       "",
       "",
       31 + 29,
       false},
  };
  // Lengths of January, February in a leap year and March, in the order of each case's months. The
  // absent months in the table count 31 and 29 days from here.
  const std::vector<int> days = {31, 29, 31};
  for (const YearCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The lengths are cut to the number of months in the case, so that each month is paired with
    // its own length: a case of two months passes 31 and 29 only.
    const Figure f = year_figure(c.id, FigureRule::MeanOrExtreme, c.months,
                                 std::span(days).first(c.months.size()));
    EXPECT_EQ(f.value, c.value);
    // Means, sums and counts expect an empty date, since no single day gives them; an extreme must
    // carry the date of the month it came from.
    EXPECT_EQ(f.date, c.date);
    EXPECT_EQ(f.missing_days, c.missing_days);
    EXPECT_EQ(f.valid, c.valid);
  }
}

TEST(YearFigure, AnExtremeNotValidReadsAsABound) {
  const std::vector<int> days = {31, 28};
  // The highest value, 80.0, comes from the valid month, yet the 6 days missing from the other one
  // may have been higher. The year's figure is therefore only a lower bound.
  const Figure high = year_figure(
      FigureId::GustMaxHighest, FigureRule::MeanOrExtreme,
      std::vector<std::optional<Figure>>{month_figure(FigureId::GustMaxHighest, "80.0"),
                                         month_figure(FigureId::GustMaxHighest, "60.0", false, 6)},
      days);
  EXPECT_EQ(year_verdict_text(high), "at least: 6 days missing");
  // With January absent, its 31 days count as missing and any of them may have been lower than
  // 990.2, so the bound turns round to "at most".
  const Figure low =
      year_figure(FigureId::PressureMinLowest, FigureRule::MeanOrExtreme,
                  std::vector<std::optional<Figure>>{
                      std::nullopt, month_figure(FigureId::PressureMinLowest, "990.2")},
                  days);
  EXPECT_EQ(year_verdict_text(low), "at most: 31 days missing");
  // Missing days can move a mean either way, so it gets no bound and reads as not valid.
  const Figure mean = year_figure(
      FigureId::TempMean, FigureRule::MeanOrExtreme,
      std::vector<std::optional<Figure>>{month_figure(FigureId::TempMean, "1.0", false, 6),
                                         month_figure(FigureId::TempMean, "2.0")},
      days);
  EXPECT_EQ(year_verdict_text(mean), "not valid: 6 days missing");
  // One day missing reads in the singular; a year without a value has nothing to bound.
  const Figure one_day = year_figure(
      FigureId::TempMaxHighest, FigureRule::MeanOrExtreme,
      std::vector<std::optional<Figure>>{month_figure(FigureId::TempMaxHighest, "30.0", false, 1),
                                         month_figure(FigureId::TempMaxHighest, "20.0")},
      days);
  EXPECT_EQ(year_verdict_text(one_day), "at least: 1 day missing");
  // Both months are absent, which leaves 59 days missing, but the text must give no number because
  // there is no value to qualify.
  const Figure none =
      year_figure(FigureId::TempMinLowest, FigureRule::MeanOrExtreme,
                  std::vector<std::optional<Figure>>{std::nullopt, std::nullopt}, days);
  EXPECT_EQ(year_verdict_text(none), "no day to compute it from");
}

// An extreme keeps the checks of the month that gave it; a mean or a sum gathers every month's,
// the worst first: the year table's qc is the worst of them.
TEST(YearFigure, KeepsTheChecksOfTheMonthsItIsMadeOf) {
  const std::vector<int> days = {31, 28};
  const FigureCheck january{"2023-01-09", "14:00", Quantity::TempMax, Flag::Suspect, QcTest::Step};
  const FigureCheck february{"2023-02-20", "15:00", Quantity::TempMax, Flag::Error, QcTest::Range};
  // Both figures always carry the same two checks, January's suspect and February's in error. Only
  // the identifier and the values change, so a difference in the kept checks comes from the rule
  // applied.
  const auto months = [&](FigureId id, std::string first, std::string second) {
    std::vector<std::optional<Figure>> both = {month_figure(id, std::move(first)),
                                               month_figure(id, std::move(second))};
    both[0]->checks = {january};
    both[1]->checks = {february};
    return both;
  };
  // January's 20.0 beats February's 12.0, so only January's check stays. February's error must not
  // reach the year's qc, because its value was not used.
  const Figure high = year_figure(FigureId::TempMaxHighest, FigureRule::MeanOrExtreme,
                                  months(FigureId::TempMaxHighest, "20.0", "12.0"), days);
  ASSERT_EQ(high.checks.size(), 1u);
  EXPECT_EQ(high.checks[0].date, "2023-01-09");
  EXPECT_EQ(high.qc(), Flag::Suspect);
  // Both months enter the mean, so both checks stay. February's comes first although it is later
  // in the year, since an error is worse than a suspect value.
  const Figure mean = year_figure(FigureId::TempMaxMean, FigureRule::MeanOrExtreme,
                                  months(FigureId::TempMaxMean, "8.0", "9.0"), days);
  ASSERT_EQ(mean.checks.size(), 2u);
  EXPECT_EQ(mean.checks[0].date, "2023-02-20");
  EXPECT_EQ(mean.checks[1].date, "2023-01-09");
  EXPECT_EQ(mean.qc(), Flag::Error);
}

// Stations are matched across months by identifier and kind; a month not judged is left out.
TEST(YearFigures, MatchesStationsAcrossMonthsAndJudgesTheMonthsSoFar) {
  StationTable january;
  january.TabNomStations = {"ISS Old", "BAR B"};
  january.TabIdStations = {"1", "2"};
  january.TabNumColStations = {1, 28};
  january.kinds = {StationKind::ISS, StationKind::BAR};
  // February lists the same two stations in the opposite order, and the ISS station also has a new
  // name. Matching by position or by name would mix the stations up; identifier and kind still
  // agree.
  StationTable february = january;
  std::swap(february.TabNomStations[0], february.TabNomStations[1]);
  std::swap(february.TabIdStations[0], february.TabIdStations[1]);
  std::swap(february.kinds[0], february.kinds[1]);
  february.TabNomStations[1] = "ISS New";

  // The iss argument is the ISS station's position in this month's table, and 1 - iss is the other
  // one's, which works only with exactly two stations. Each group of figures is tied to its
  // station by that position.
  const auto month = [](int m, const StationTable& table, std::size_t iss, std::string mean) {
    ComputedMonth computed;
    computed.month = {2024, m};
    computed.report.emplace();
    computed.report->stations = table;
    computed.figures = {{iss, {month_figure(FigureId::TempMean, std::move(mean))}},
                        {1 - iss, {month_figure(FigureId::PressureMean, "1013.0")}}};
    return computed;
  };
  // The second argument is the last month judged, here February.
  YearFigures year(2024, 2);
  year.add(month(1, january, 0, "1.0"));
  year.add(month(2, february, 1, "4.0"));
  year.add(month(3, january, 0, "99.0"));  // beyond the months judged
  ASSERT_EQ(year.stations().nbstations(), 2U);
  // The order is January's, but the name is the one February brought. March's table says "ISS Old"
  // again, so the name also shows that a month beyond the limit changes nothing.
  EXPECT_EQ(year.stations().TabNomStations[0], "ISS New");
  const std::vector<StationFigures> figures = year.figures();
  ASSERT_EQ(figures.size(), 2U);
  // (1.0 + 4.0) / 2 gives 2.5; had March's 99.0 been counted, the mean would be 34.7.
  EXPECT_EQ(figures[0].figures[0].value, "2.5");
  EXPECT_TRUE(figures[0].figures[0].valid);
  EXPECT_EQ(figures[1].figures[0].value, "1013.0");
}

}  // namespace
}  // namespace tavrolin
