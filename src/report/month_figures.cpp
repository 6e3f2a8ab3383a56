/*
 * Turns each station's daily values into its monthly figures, working in whole tenths or
 * twentieths of a unit so that a figure is rounded once, at the end. month_figures() walks the
 * figure table for each station, and made_figure() picks the routine for each definition. The
 * routines share one pattern: judged() sets the missing days and a first verdict, a loop skips the
 * days that do not count, uses() notes flagged values, and without_value() overrules the verdict
 * when no day was left. Ordering the checks comes last, and Figure::qc() depends on it, as it
 * reads the first one.
 */
#include "report/month_figures.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <tuple>

namespace tavrolin {

namespace {

// A day's degrees below and above a degree days' base given its Tn + Tx in tenths, which is
// (Tn + Tx) / 2 in twentieths of a degree: in twentieths, at least zero.
WholeNumber twentieths_below(const WholeNumber& sum, long long base_tenths) {
  // The sum is already twice the mean in tenths, so the base is doubled to match: base 180 and Tn
  // + Tx = 170 give 360 - 170 = 190 twentieths, 9.5 degrees. A day warmer than the base gives
  // zero, not a negative.
  return std::max(WholeNumber(), WholeNumber(2 * base_tenths) - sum);
}
WholeNumber twentieths_above(const WholeNumber& sum, long long base_tenths) {
  return std::max(WholeNumber(), sum - WholeNumber(2 * base_tenths));
}

// One station's daily values of one quantity, day by day, with the days' dates.
struct Series {
  Quantity quantity = Quantity::TempMin;
  std::span<const ReportDay> days;
  std::vector<DailyValue> values;

  const DailyValue& operator[](std::size_t d) const { return values[d]; }
  std::size_t size() const { return values.size(); }
  auto begin() const { return values.begin(); }
  auto end() const { return values.end(); }
};

// Value d belongs to day d, which uses() relies on to date a check. The days are only a span, so
// their storage must outlive the series.
Series series_of(std::span<const ReportDay> days, std::size_t station, Quantity quantity) {
  Series series{quantity, days, {}};
  series.values.reserve(days.size());
  for (const ReportDay& day : days) series.values.push_back(day.value(station, quantity));
  return series;
}

// The figure uses the series' value of day index `d`: a flagged one becomes one of its checks.
void uses(Figure& figure, const Series& series, std::size_t d) {
  const DailyValue& v = series[d];
  if (v.qc == Flag::None) return;
  figure.checks.push_back(
      {iso_date(series.days[d].date), std::string(v.time), series.quantity, v.qc, v.qc_test});
}

// A day that is not missing resets the run: missing, missing, present, missing gives runs of 1, 2,
// 0, 1 and the answer 2.
int longest_run(const std::vector<bool>& missing) {
  int longest = 0;
  int run = 0;
  for (const bool m : missing) {
    run = m ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// A figure's bookkeeping: the missing days and the verdict.
Figure judged(FigureId id, const std::vector<bool>& missing) {
  const FigureRule rule = figure_rule(id);
  Figure figure;
  figure.id = id;
  figure.rule = rule;
  figure.missing_days = static_cast<int>(std::count(missing.begin(), missing.end(), true));
  // Only a first verdict: three days, all missing, pass for a mean (3 in all, 3 in a row), so each
  // routine must still go through without_value() when it used no day.
  figure.valid = is_valid(rule, missing);
  return figure;
}

std::vector<bool> missing_of(const Series& series) {
  std::vector<bool> missing;
  missing.reserve(series.size());
  for (const DailyValue& v : series) missing.push_back(!v.counts());
  return missing;
}

// Both series must cover the same days, as b's index is used on a's vector. One absent extreme is
// enough to lose the day.
std::vector<bool> missing_either(const Series& a, const Series& b) {
  std::vector<bool> missing = missing_of(a);
  for (std::size_t d = 0; d < b.size(); ++d) missing[d] = missing[d] || !b[d].counts();
  return missing;
}

// With no day to use, a figure has no value and is not valid.
Figure without_value(Figure figure) {
  figure.value.clear();
  figure.valid = false;
  return figure;
}

Figure mean(FigureId id, const Series& series) {
  Figure figure = judged(id, missing_of(series));
  WholeNumber sum;
  unsigned long long count = 0;
  for (std::size_t d = 0; d < series.size(); ++d) {
    if (!series[d].counts()) continue;
    sum += *series[d].tenths();
    ++count;
    uses(figure, series, d);
  }
  if (count == 0) return without_value(figure);
  figure.value = sum.divided_rounded(count).tenths_text();
  return figure;
}

// The mean of (a + b) / 2 over the days having both.
Figure mid_range_mean(FigureId id, const Series& a, const Series& b) {
  Figure figure = judged(id, missing_either(a, b));
  WholeNumber sum;
  unsigned long long count = 0;
  for (std::size_t d = 0; d < a.size(); ++d) {
    if (!a[d].counts() || !b[d].counts()) continue;
    sum += *a[d].tenths();
    sum += *b[d].tenths();
    ++count;
    uses(figure, a, d);
    uses(figure, b, d);
  }
  if (count == 0) return without_value(figure);
  // Halving is left to this one division, so nothing is rounded per day: (10 + 20) + (11 + 22) =
  // 63 over 2 * 2 is 15.75, rounded to 16 and written 1.6.
  figure.value = sum.divided_rounded(2 * count).tenths_text();
  return figure;
}

// The first day of the month whose value beats every other: `beats(a, b)` is strict, so a tie
// keeps the earlier day.
Figure extreme(FigureId id, const Series& series, std::span<const ReportDay> days,
               const std::function<bool(const WholeNumber&, const WholeNumber&)>& beats,
               bool with_time) {
  Figure figure = judged(id, missing_of(series));
  std::optional<std::size_t> best;
  for (std::size_t d = 0; d < series.size(); ++d) {
    if (!series[d].counts()) continue;
    if (!best || beats(*series[d].tenths(), *series[*best].tenths())) best = d;
  }
  if (!best) return without_value(figure);
  figure.value = series[*best].text;
  figure.date = iso_date(days[*best].date);
  if (with_time) figure.time = series[*best].time;
  // Only the winning day can add a check: flagged values on other days did not set the figure.
  uses(figure, series, *best);
  return figure;
}

Figure total(FigureId id, const Series& series) {
  Figure figure = judged(id, missing_of(series));
  WholeNumber sum;
  // Tells a dry month, whose total is a real zero, from a month with no day to sum.
  bool any = false;
  for (std::size_t d = 0; d < series.size(); ++d) {
    if (!series[d].counts()) continue;
    sum += *series[d].tenths();
    any = true;
    uses(figure, series, d);
  }
  if (!any) return without_value(figure);
  figure.value = sum.tenths_text();
  return figure;
}

Figure count(FigureId id, const Series& series,
             const std::function<bool(const WholeNumber&)>& holds) {
  Figure figure = judged(id, missing_of(series));
  int days = 0;
  bool any = false;
  for (std::size_t d = 0; d < series.size(); ++d) {
    if (!series[d].counts()) continue;
    any = true;
    if (holds(*series[d].tenths())) ++days;
    // Noted whether or not the day met the condition, since a doubtful value on either side of the
    // edge could change the count.
    uses(figure, series, d);
  }
  if (!any) return without_value(figure);
  figure.value = std::to_string(days);
  return figure;
}

// Degree days over the days having both extremes: the sum of `gap` given the day's (Tn + Tx) in
// tenths, in twentieths of a degree, which hold every half tenth exactly.
Figure degree_days(FigureId id, const Series& tn, const Series& tx,
                   const std::function<WholeNumber(const WholeNumber&)>& gap) {
  Figure figure = judged(id, missing_either(tn, tx));
  WholeNumber twentieths;
  bool any = false;
  for (std::size_t d = 0; d < tn.size(); ++d) {
    if (!tn[d].counts() || !tx[d].counts()) continue;
    any = true;
    // Each day's gap is cut at zero before it is summed, so warm days cannot cancel cold ones: for
    // heating from 180, sums of 300 and 400 add 60 and 0, which makes 60 twentieths or 3.0, not
    // the 20 that uncut gaps would leave.
    twentieths += gap(*tn[d].tenths() + *tx[d].tenths());
    uses(figure, tn, d);
    uses(figure, tx, d);
  }
  if (!any) return without_value(figure);
  figure.value = twentieths.divided_rounded(2).tenths_text();
  return figure;
}

bool higher(const WholeNumber& a, const WholeNumber& b) {
  return a > b;
}
bool lower(const WholeNumber& a, const WholeNumber& b) {
  return a < b;
}

// A station's series, each made once, when a figure first asks for it.
class StationSeries {
 public:
  StationSeries(std::span<const ReportDay> days, std::size_t station)
      : days_(days), station_(station) {}

  // The reference stays good while this object lives: the array does not move its entries and a
  // made series is not replaced, so made_figure() can hold two at once.
  const Series& operator[](Quantity quantity) {
    std::optional<Series>& series = made_[static_cast<std::size_t>(quantity)];
    if (!series) series = series_of(days_, station_, quantity);
    return *series;
  }

 private:
  std::span<const ReportDay> days_;
  std::size_t station_;
  std::array<std::optional<Series>, kQuantityCount> made_;
};

// The figure as its definition makes it of the station's series.
Figure made_figure(const FigureDefinition& definition, StationSeries& series,
                   std::span<const ReportDay> days) {
  const FigureId id = definition.id;
  const Series& values = series[definition.of];
  const Series& others = series[definition.and_of];
  const bool timed = quantity_description(definition.of).timed;
  const WholeNumber edge(definition.threshold_tenths);
  const long long base = definition.threshold_tenths;
  switch (definition.making) {
    case FigureMaking::Mean:
      return mean(id, values);
    case FigureMaking::MidRangeMean:
      return mid_range_mean(id, values, others);
    case FigureMaking::Highest:
      return extreme(id, values, days, higher, timed);
    case FigureMaking::Lowest:
      return extreme(id, values, days, lower, timed);
    case FigureMaking::Total:
      return total(id, values);
    case FigureMaking::DaysAtLeast:
      return count(id, values, [&](const WholeNumber& t) { return t >= edge; });
    case FigureMaking::DaysBelow:
      return count(id, values, [&](const WholeNumber& t) { return t < edge; });
    case FigureMaking::DegreeDaysBelow:
      return degree_days(id, values, others,
                         [&](const WholeNumber& sum) { return twentieths_below(sum, base); });
    case FigureMaking::DegreeDaysAbove:
      return degree_days(id, values, others,
                         [&](const WholeNumber& sum) { return twentieths_above(sum, base); });
  }
  return {};
}

// The figures a station of its kind gives, in the table's order.
std::vector<Figure> station_figures(StationKind kind, std::span<const ReportDay> days,
                                    std::size_t n) {
  // One set of series serves the whole table, so the daily minima, for one, are gathered once for
  // all the figures made of them.
  StationSeries series(days, n);
  std::vector<Figure> figures;
  for (const FigureDefinition& definition : kFigures) {
    if (gives(kind, definition.id)) figures.push_back(made_figure(definition, series, days));
  }
  return figures;
}

}  // namespace

DayTemperatures day_temperatures(const DailyValue& tn, const DailyValue& tx) {
  // Asks for a number, not for counts(), so a day that the monthly figures leave out can still
  // show its own.
  if (!tn.tenths() || !tx.tenths()) return {};
  const WholeNumber sum = *tn.tenths() + *tx.tenths();
  return {sum.divided_rounded(2).tenths_text(),
          twentieths_below(sum, figure_definition(FigureId::HeatingDegreeDays).threshold_tenths)
              .divided_rounded(2)
              .tenths_text(),
          twentieths_above(sum, figure_definition(FigureId::CoolingDegreeDays).threshold_tenths)
              .divided_rounded(2)
              .tenths_text()};
}

// Adds half the denominator before truncating, with everything doubled to keep an odd denominator
// exact: 7 / 2 gives (14 + 2) / 4 = 4. The sign is put back afterwards, so -7 / 2 gives -4, not
// -3.
long long divide_rounded(long long numerator, long long denominator) {
  const long long magnitude = (2 * std::llabs(numerator) + denominator) / (2 * denominator);
  return numerator < 0 ? -magnitude : magnitude;
}

const Figure* figure_of(const std::vector<Figure>& figures, FigureId id) {
  for (const Figure& f : figures) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

void order_checks(std::vector<FigureCheck>& checks) {
  std::ranges::stable_sort(checks, [](const FigureCheck& a, const FigureCheck& b) {
    // The flags are swapped between the two sides, so the higher flag sorts first while date and
    // time ascend; ISO dates order correctly as text. Checks equal in all three keep the order in
    // which uses() added them.
    return std::tie(b.flag, a.date, a.time) < std::tie(a.flag, b.date, b.time);
  });
}

bool is_valid(FigureRule rule, const std::vector<bool>& missing) {
  const long missing_days = std::count(missing.begin(), missing.end(), true);
  if (rule == FigureRule::TotalOrCount) return missing_days == 0;
  // Both limits must hold: runs of 3 and 2 pass with 5 missing, 4 in a row fail though under 5,
  // and 6 scattered days fail on the total.
  return missing_days <= kMostMissingDays && longest_run(missing) <= kMostMissingDaysInARow;
}

std::vector<StationFigures> month_figures(const StationTable& stations,
                                          std::span<const ReportDay> days) {
  std::vector<StationFigures> result;
  for (std::size_t n = 0; n < stations.nbstations(); ++n) {
    std::vector<Figure> figures = station_figures(stations.kinds[n], days, n);
    // A skipped station leaves no entry, so a place in the result is not a station index; n is
    // stored for that.
    if (figures.empty()) continue;
    for (Figure& f : figures) order_checks(f.checks);
    result.push_back({n, std::move(figures)});
  }
  return result;
}

std::optional<WholeNumber> figure_tenths(const std::string& value) {
  std::string_view digits = value;
  if (digits.starts_with('-')) digits.remove_prefix(1);
  const std::size_t point = digits.find('.');
  // Wants at least one character before the point and exactly one after it. The count of points is
  // what refuses "1..", which meets the other conditions.
  const bool plain =
      !digits.empty() && point != 0 &&
      (point == std::string_view::npos || point + 2 == digits.size()) &&
      std::ranges::all_of(digits, [&](char c) { return (c >= '0' && c <= '9') || c == '.'; }) &&
      std::ranges::count(digits, '.') <= 1;
  if (!plain) return std::nullopt;
  // A count has no decimal: its tenths end in a zero.
  return WholeNumber::of_tenths_text(point == std::string_view::npos ? value + ".0" : value);
}

}  // namespace tavrolin
