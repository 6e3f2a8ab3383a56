// The report page of months that are not whole and not full: how far the month got, a reading
// missing on some days (no value, a gap in the charts) and a quantity missing on every day.
#include "report/page.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/month_figures.hpp"
#include "report/month_report.hpp"
#include "report_fixture.hpp"

namespace tavrolin {
namespace {

using report_test::DayText;
using report_test::iss_and_bar;
using report_test::month_of;

MonthReport february(const std::vector<DayText>& days, bool complete) {
  MonthReport report;
  report.year = 2024;
  report.month = 2;
  report.days_in_month = 29;
  report.stations = iss_and_bar();
  report.days = month_of(days);
  report.complete = complete;
  if (!complete) report.ended_early = "Quarn_2024-02.txt";
  return report;
}

std::string page_of(const MonthReport& report) {
  return report_page(report, month_figures(report.stations, report.days));
}

TEST(ReportPage, TellsHowFarAMonthThatIsNotWholeGot) {
  const DayText day{"1.0", "5.0", "0.2", "60", "12", "1010.0", "1015.0"};
  struct Case {
    std::string name;
    std::vector<DayText> days;
    bool complete;
    std::string state;
  };
  for (const Case& c : {
           Case{"no day yet", {}, true, "month in progress, no day complete yet"},
           Case{"one day", {day}, true, "month in progress, day 1</p>"},
           Case{"ended before day 1",
                {},
                false,
                "the records end before day 1 is complete (Quarn_2024-02.txt); the summary and "
                "this report hold no day; exit status 3"},
           Case{"ended before day 2", {day}, false, "this report hold day 1; exit status 3"},
       }) {
    SCOPED_TRACE(c.name);
    const std::string page = page_of(february(c.days, c.complete));
    EXPECT_NE(page.find(c.state), std::string::npos) << page;
  }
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
