// The report page of months that are not whole and not full: how far the month got, a reading
// missing on some days (no value, a gap in the charts) and a quantity missing on every day.
#include "report/page.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "report/month_figures.hpp"
#include "report/month_report.hpp"
#include "report_fixture.hpp"

namespace tavrolin {
namespace {

using report_test::DayText;

MonthReport february(const std::vector<DayText>& days, bool complete) {
  MonthReport report = report_test::february_of(days);
  report.complete = complete;
  if (!complete) report.ended_early = "Quarn_2024-02.txt";
  return report;
}

std::string page_of(const MonthReport& report) {
  return report_page(report, month_figures(report.stations, report.days));
}

TEST(ReportPage, TellsHowFarTheMonthGot) {
  const DayText day{"1.0", "5.0", "0.2", "60", "12", "1010.0", "1015.0"};
  struct Case {
    std::string name;
    std::vector<DayText> days;
    bool complete;
    std::string_view css_class;
    std::string sentence;
  };
  for (const Case& c : {
           Case{"no day yet", {}, true, "in-progress", "month in progress, no day complete yet"},
           Case{"one day", {day}, true, "in-progress", "month in progress, day 1"},
           Case{"two days", {day, day}, true, "in-progress", "month in progress, days 1–2"},
           Case{"ended before day 1",
                {},
                false,
                "incomplete",
                "Incomplete: the records end before day 1 is complete (Quarn_2024-02.txt); the "
                "summary and this report hold no day; exit status 3"},
           Case{"ended before day 2",
                {day},
                false,
                "incomplete",
                "Incomplete: the records end before day 2 is complete (Quarn_2024-02.txt); the "
                "summary and this report hold day 1; exit status 3"},
       }) {
    SCOPED_TRACE(c.name);
    const RunState state = run_state(february(c.days, c.complete));
    EXPECT_EQ(state.css_class, c.css_class);
    EXPECT_EQ(state.sentence, c.sentence);
  }
  MonthReport whole = february(std::vector<DayText>(29, day), true);
  EXPECT_EQ(run_state(whole).sentence, "Complete month, days 1–29");
  // The sentence is text on the page, escaped as any.
  MonthReport odd = february({}, false);
  odd.ended_early = "<b>&.txt";
  EXPECT_NE(page_of(odd).find("complete (&lt;b&gt;&amp;.txt);"), std::string::npos);
}

// Day 2 has no reading at all; the gust is missing on every day.
TEST(ReportPage, MissingReadingsAreShownAsSuch) {
  const DayText with{"1.0", "5.0", "0.2", "60", "-", "1010.0", "1015.0"};
  const DayText without{};
  const std::string page = page_of(february({with, without, with}, true));
  EXPECT_NE(page.find("title=\"no value\""), std::string::npos);
  EXPECT_NE(page.find("no day to compute it from"), std::string::npos);
}

// For a screen reader: each table says what it holds, each header cell what it heads.
TEST(ReportPage, EveryTableHasACaptionAndEveryHeaderCellAScope) {
  const DayText day{"1.0", "5.0", "0.2", "60", "12", "1010.0", "1015.0"};
  const std::string page = page_of(february({day, day}, true));
  const auto count = [&](const std::regex& pattern) {
    return std::distance(std::sregex_iterator(page.begin(), page.end(), pattern),
                         std::sregex_iterator());
  };
  const auto tables = count(std::regex("<table[ >]"));
  EXPECT_EQ(tables, 1 + 2 * 2);  // the stations, and two per ISS or BAR station
  EXPECT_EQ(count(std::regex("<table[^>]*>\n<caption>")), tables);
  EXPECT_EQ(count(std::regex("<th[ >]")), count(std::regex("<th scope=\"(col|row)\"")));
}

// The colours of a scheme: each "--name: #rrggbb" of the block that opens at `from`.
std::map<std::string, std::string> colours_of(const std::string& style, std::size_t from) {
  std::map<std::string, std::string> colours;
  const std::size_t end = style.find('}', from);
  static const std::regex kColour("--([a-z-]+): (#[0-9a-f]{6});");
  const std::string block = style.substr(from, end - from);
  for (std::sregex_iterator it(block.begin(), block.end(), kColour), last; it != last; ++it) {
    colours[(*it)[1]] = (*it)[2];
  }
  return colours;
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const std::string& hex) {
  double sum = 0;
  const std::array<double, 3> weights = {0.2126, 0.7152, 0.0722};
  for (std::size_t c = 0; c < 3; ++c) {
    const double v = std::stoi(hex.substr(1 + 2 * c, 2), nullptr, 16) / 255.0;
    sum += weights[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double contrast(const std::string& a, const std::string& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ReportPage, EveryColourReadsAgainstItsBackgroundInLightAndDark) {
  const std::string page = page_of(february({}, true));
  const std::size_t open = page.find("<style>");
  const std::string style = page.substr(open, page.find("</style>") - open);
  const std::size_t dark_at = style.find("@media screen and (prefers-color-scheme: dark)");
  ASSERT_NE(dark_at, std::string::npos);
  const auto light = colours_of(style, style.find(":root {"));
  const auto dark = colours_of(style, style.find(":root {", dark_at));
  ASSERT_FALSE(light.empty());
  std::vector<std::string> light_names, dark_names;
  for (const auto& [name, value] : light) light_names.push_back(name);
  for (const auto& [name, value] : dark) dark_names.push_back(name);
  EXPECT_EQ(light_names, dark_names);
  // Every colour of the style is one of the schemes': none is left out of the checks below.
  static const std::regex kHex("#[0-9a-fA-F]{3,8}\\b");
  const auto hexes =
      std::distance(std::sregex_iterator(style.begin(), style.end(), kHex), std::sregex_iterator());
  EXPECT_EQ(hexes, static_cast<long>(light.size() + dark.size()));

  // What is drawn on what: text needs 4.5:1, the charts' marks and lines 3:1. The grid is
  // decoration, drawn faint on purpose.
  struct Pair {
    std::string ink, ground;
    double least;
  };
  const std::vector<Pair> pairs = {
      {"text", "page", 4.5},
      {"muted", "page", 4.5},
      {"text", "head", 4.5},
      {"link", "page", 4.5},
      {"invalid", "page", 4.5},
      {"text", "complete", 4.5},
      {"text", "in-progress", 4.5},
      {"text", "incomplete", 4.5},
      {"text", "partial-cell", 4.5},
      {"muted", "missing-cell", 4.5},
      {"axis", "page", 3},
      {"zero", "page", 3},
      {"max", "page", 3},
      {"min", "page", 3},
      {"rain", "page", 3},
      {"partial-mark", "page", 3},
      {"error-mark", "page", 3},
      {"suspect-mark", "page", 3},
      {"text", "error-cell", 4.5},
      {"text", "suspect-cell", 4.5},
  };
  std::set<std::string> checked = {"grid", "rule"};
  for (const auto* scheme : {&light, &dark}) {
    for (const Pair& p : pairs) {
      SCOPED_TRACE((scheme == &light ? "light: " : "dark: ") + p.ink + " on " + p.ground);
      ASSERT_TRUE(scheme->contains(p.ink) && scheme->contains(p.ground));
      EXPECT_GE(contrast(scheme->at(p.ink), scheme->at(p.ground)), p.least);
      checked.insert({p.ink, p.ground});
    }
  }
  EXPECT_EQ(checked.size(), light.size()) << "a colour that no pair checks";
}

}  // namespace
}  // namespace tavrolin
