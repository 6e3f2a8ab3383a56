#include "report/figure_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "report/month_figures.hpp"
#include "report/whole_number.hpp"
#include "report_fixture.hpp"

namespace tavrolin::report_test {
namespace {

// What a count's label says it counts: the edge it names, and whether a day on the edge counts
// ("≥") or only the days below it ("<").
struct LabelledEdge {
  std::string edge;
  bool edge_counts = false;
};

LabelledEdge edge_named_by(const std::string& label) {
  for (const auto& [sign, counts] : {std::pair{" ≥ ", true}, std::pair{" < ", false}}) {
    const std::size_t at = label.find(sign);
    if (at != std::string::npos) return {label.substr(at + std::string(sign).size()), counts};
  }
  ADD_FAILURE() << "no comparison in " << label;
  return {};
}

// A day whose Tn, Tx and rain are all `value`: only the count's own quantity matters.
DayText day_at(const std::string& value) {
  return {.tn = value, .tx = value, .rain = value};
}

std::string count_of(FigureId id, const DayText& day) {
  const std::vector<StationFigures> all = month_figures(iss_and_bar(), month_of({day}));
  const Figure* figure = figure_of(all.at(0).figures, id);
  return figure != nullptr ? figure->value : "no figure";
}

// The page reads a count's label; the month computes it from the table's threshold and making:
// a day on the edge the label names, and a day a tenth below it, count as the label says.
TEST(FigureTable, ACountCountsTheDaysItsLabelNames) {
  int counts = 0;
  for (const FigureDefinition& definition : kFigures) {
    if (!is_count(definition.id)) continue;
    ++counts;
    const std::string label = figure_label(definition.id).label;
    SCOPED_TRACE(label);
    const LabelledEdge named = edge_named_by(label);
    const std::string below =
        (WholeNumber::of_tenths_text(named.edge) - WholeNumber(1)).tenths_text();
    EXPECT_EQ(count_of(definition.id, day_at(named.edge)), named.edge_counts ? "1" : "0");
    EXPECT_EQ(count_of(definition.id, day_at(below)), named.edge_counts ? "0" : "1");
  }
  EXPECT_EQ(counts, 7);
}

// A degree day's label names its base: a day whose mean is the base adds nothing, a day a degree
// from it adds one on its side.
TEST(FigureTable, DegreeDaysCountFromTheBaseTheirLabelNames) {
  for (const FigureId id : {FigureId::HeatingDegreeDays, FigureId::CoolingDegreeDays}) {
    const std::string label = figure_label(id).label;
    SCOPED_TRACE(label);
    const std::string base = label.substr(label.rfind(' ') + 1) + ".0";
    const std::string degree_above =
        (WholeNumber::of_tenths_text(base) + WholeNumber(10)).tenths_text();
    const std::string degree_below =
        (WholeNumber::of_tenths_text(base) - WholeNumber(10)).tenths_text();
    const bool heating = id == FigureId::HeatingDegreeDays;
    EXPECT_EQ(count_of(id, day_at(base)), "0.0");
    EXPECT_EQ(count_of(id, day_at(degree_above)), heating ? "0.0" : "1.0");
    EXPECT_EQ(count_of(id, day_at(degree_below)), heating ? "1.0" : "0.0");
  }
}

// The tables key a figure by its code and the page and the workbook show its heading: two
// figures must never share either.
TEST(FigureTable, EveryFigureHasACodeAndAHeadingOfItsOwn) {
  std::set<std::string_view> codes;
  std::set<std::string> headings;
  for (const FigureDefinition& definition : kFigures) {
    SCOPED_TRACE(definition.name);
    EXPECT_EQ(figure_named(definition.name), definition.id);
    EXPECT_TRUE(codes.insert(definition.name).second);
    EXPECT_TRUE(headings.insert(figure_heading(definition.id)).second);
  }
  EXPECT_FALSE(figure_named("temp_min"));
}

}  // namespace
}  // namespace tavrolin::report_test
