// The report page of months that are not whole and not full: how far the month got, a reading
// missing on some days (no value, a gap in the charts) and a quantity missing on every day.
#include "report/page.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavrolin
