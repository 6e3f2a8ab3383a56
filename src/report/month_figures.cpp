#include "report/month_figures.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <tuple>

namespace tavrolin {

namespace {

// By FigureId.
constexpr std::array<std::string_view, kFigureCount> kFigureNames = {
    "temp_min_mean",       "temp_max_mean",        "temp_mean",       "temp_max_highest",
    "temp_min_lowest",     "temp_min_highest",     "temp_max_lowest", "rain_total",
    "rain_wettest",        "rain_days_1mm",        "rain_days_10mm",  "days_tx_ge_25",
    "days_tx_ge_30",       "days_tn_ge_20",        "days_tn_lt_0",    "days_tx_lt_0",
    "heating_degree_days", "cooling_degree_days",  "hum_min_lowest",  "gust_max_highest",
    "pressure_min_lowest", "pressure_max_highest", "pressure_mean",
};

// Degree days are counted from this base, in tenths of a degree.
constexpr long long kDegreeDayBaseWholeNumber = 180;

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
Figure judged(FigureId id, FigureRule rule, const std::vector<bool>& missing) {
  Figure figure;
  figure.id = id;
  figure.rule = rule;
  figure.missing_days = static_cast<int>(std::count(missing.begin(), missing.end(), true));
  figure.valid = is_valid(rule, missing);
  return figure;
}

std::vector<bool> missing_of(const Series& series) {
  std::vector<bool> missing;
  missing.reserve(series.size());
  for (const DailyValue& v : series) missing.push_back(!v.counts());
  return missing;
}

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
  Figure figure = judged(id, FigureRule::MeanOrExtreme, missing_of(series));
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
  Figure figure = judged(id, FigureRule::MeanOrExtreme, missing_either(a, b));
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
  figure.value = sum.divided_rounded(2 * count).tenths_text();
  return figure;
}

// The first day of the month whose value beats every other: `beats(a, b)` is strict, so a tie
// keeps the earlier day.
Figure extreme(FigureId id, const Series& series, std::span<const ReportDay> days,
               const std::function<bool(const WholeNumber&, const WholeNumber&)>& beats,
               bool with_time = true) {
  Figure figure = judged(id, FigureRule::MeanOrExtreme, missing_of(series));
  std::optional<std::size_t> best;
  for (std::size_t d = 0; d < series.size(); ++d) {
    if (!series[d].counts()) continue;
    if (!best || beats(*series[d].tenths(), *series[*best].tenths())) best = d;
  }
  if (!best) return without_value(figure);
  figure.value = series[*best].text;
  figure.date = iso_date(days[*best].date);
  if (with_time) figure.time = series[*best].time;
  uses(figure, series, *best);
  return figure;
}

Figure total(FigureId id, const Series& series) {
  Figure figure = judged(id, FigureRule::TotalOrCount, missing_of(series));
  WholeNumber sum;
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
  Figure figure = judged(id, FigureRule::TotalOrCount, missing_of(series));
  int days = 0;
  bool any = false;
  for (std::size_t d = 0; d < series.size(); ++d) {
    if (!series[d].counts()) continue;
    any = true;
    if (holds(*series[d].tenths())) ++days;
    uses(figure, series, d);
  }
  if (!any) return without_value(figure);
  figure.value = std::to_string(days);
  return figure;
}

// Degree days over the days having both extremes: the sum of max(0, gap) where `gap` is given
// the day's (Tn + Tx) in tenths and answers in twentieths of a degree, which hold every half
// tenth exactly.
Figure degree_days(FigureId id, const Series& tn, const Series& tx,
                   const std::function<WholeNumber(const WholeNumber&)>& gap) {
  Figure figure = judged(id, FigureRule::TotalOrCount, missing_either(tn, tx));
  WholeNumber twentieths;
  bool any = false;
  for (std::size_t d = 0; d < tn.size(); ++d) {
    if (!tn[d].counts() || !tx[d].counts()) continue;
    any = true;
    twentieths += std::max(WholeNumber(), gap(*tn[d].tenths() + *tx[d].tenths()));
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

// A count's threshold: the days whose value is at least `tenths`, or below it.
std::function<bool(const WholeNumber&)> at_least(long long tenths) {
  return [edge = WholeNumber(tenths)](const WholeNumber& t) { return t >= edge; };
}
std::function<bool(const WholeNumber&)> below(long long tenths) {
  return [edge = WholeNumber(tenths)](const WholeNumber& t) { return t < edge; };
}

std::vector<Figure> iss_figures(std::span<const ReportDay> days, std::size_t n) {
  const Series tn = series_of(days, n, Quantity::TempMin);
  const Series tx = series_of(days, n, Quantity::TempMax);
  const Series rain = series_of(days, n, Quantity::Rain);
  const Series hum = series_of(days, n, Quantity::HumMin);
  const Series gust = series_of(days, n, Quantity::GustMax);
  // (Tn + Tx) / 2 in twentieths is Tn + Tx in tenths.
  const WholeNumber base(2 * kDegreeDayBaseWholeNumber);
  return {
      mean(FigureId::TempMinMean, tn),
      mean(FigureId::TempMaxMean, tx),
      mid_range_mean(FigureId::TempMean, tn, tx),
      extreme(FigureId::TempMaxHighest, tx, days, higher),
      extreme(FigureId::TempMinLowest, tn, days, lower),
      extreme(FigureId::TempMinHighest, tn, days, higher),
      extreme(FigureId::TempMaxLowest, tx, days, lower),
      total(FigureId::RainTotal, rain),
      extreme(FigureId::RainWettest, rain, days, higher, false),
      count(FigureId::RainDays1mm, rain, at_least(10)),
      count(FigureId::RainDays10mm, rain, at_least(100)),
      count(FigureId::DaysTxGe25, tx, at_least(250)),
      count(FigureId::DaysTxGe30, tx, at_least(300)),
      count(FigureId::DaysTnGe20, tn, at_least(200)),
      count(FigureId::DaysTnLt0, tn, below(0)),
      count(FigureId::DaysTxLt0, tx, below(0)),
      degree_days(FigureId::HeatingDegreeDays, tn, tx,
                  [&](const WholeNumber& sum) { return base - sum; }),
      degree_days(FigureId::CoolingDegreeDays, tn, tx,
                  [&](const WholeNumber& sum) { return sum - base; }),
      extreme(FigureId::HumMinLowest, hum, days, lower),
      extreme(FigureId::GustMaxHighest, gust, days, higher),
  };
}

std::vector<Figure> bar_figures(std::span<const ReportDay> days, std::size_t n) {
  const Series low = series_of(days, n, Quantity::PressureMin);
  const Series high = series_of(days, n, Quantity::PressureMax);
  return {
      extreme(FigureId::PressureMinLowest, low, days, lower),
      extreme(FigureId::PressureMaxHighest, high, days, higher),
      mid_range_mean(FigureId::PressureMean, low, high),
  };
}

}  // namespace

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

std::string_view figure_name(FigureId id) {
  return kFigureNames[static_cast<std::size_t>(id)];
}

void order_checks(std::vector<FigureCheck>& checks) {
  std::ranges::stable_sort(checks, [](const FigureCheck& a, const FigureCheck& b) {
    return std::tie(b.flag, a.date, a.time) < std::tie(a.flag, b.date, b.time);
  });
}

bool is_valid(FigureRule rule, const std::vector<bool>& missing) {
  const long missing_days = std::count(missing.begin(), missing.end(), true);
  if (rule == FigureRule::TotalOrCount) return missing_days == 0;
  return missing_days <= kMostMissingDays && longest_run(missing) <= kMostMissingDaysInARow;
}

std::vector<StationFigures> month_figures(const StationTable& stations,
                                          std::span<const ReportDay> days) {
  std::vector<StationFigures> result;
  for (std::size_t n = 0; n < stations.nbstations(); ++n) {
    if (stations.kinds[n] == StationKind::ISS) {
      result.push_back({n, iss_figures(days, n)});
    } else if (stations.kinds[n] == StationKind::BAR) {
      result.push_back({n, bar_figures(days, n)});
    } else {
      continue;
    }
    for (Figure& f : result.back().figures) order_checks(f.checks);
  }
  return result;
}

std::optional<WholeNumber> figure_tenths(const std::string& value) {
  std::string_view digits = value;
  if (digits.starts_with('-')) digits.remove_prefix(1);
  const std::size_t point = digits.find('.');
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
