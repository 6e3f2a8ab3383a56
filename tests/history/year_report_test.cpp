// The year's page: the state of each month in its header and its columns, the months' figures
// as they stand (there, not valid, not there), the charts' marks of a month not valid, and the
// table of the station's own averages with each month's departure.
#include "history/year_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrolin {
namespace {

StationTable iss_and_bar() {
  StationTable table;
  table.TabNomStations = {"ISS Nord", "BAR Sud"};
  table.TabIdStations = {"A1", "B1"};
  table.TabNumColStations = {1, 28};
  table.kinds = {StationKind::ISS, StationKind::BAR};
  return table;
}

Figure figure(FigureId id, std::string value, bool valid = true, int missing = 0) {
  Figure f;
  f.id = id;
  f.value = std::move(value);
  f.valid = valid;
  f.missing_days = missing;
  return f;
}

// A month of both stations: the ISS station's mean of the daily minima, of the maxima and of
// (Tn + Tx) / 2, its rain total, the BAR station's mean pressure.
struct MonthValues {
  std::string tn;
  std::string tx;
  std::string mean;
  std::string rain;
  std::string pressure;
  std::string rain_days;
  bool valid = true;
};

MonthVerdict verdict_of(MonthEnd end, int days = 0, std::string file = {},
                        OpenStatus opened = OpenStatus::Found) {
  return {end, days, file, file, {opened, opened == OpenStatus::Found ? 0 : 2}};
}

ComputedMonth month_of(YearMonth ym, const MonthValues& v, MonthVerdict verdict = {}) {
  ComputedMonth month;
  month.month = ym;
  month.verdict = std::move(verdict);
  month.report.emplace();
  month.report->year = ym.year;
  month.report->month = ym.month;
  month.report->stations = iss_and_bar();
  const int missing = v.valid ? 0 : 6;
  month.figures = {{0,
                    {figure(FigureId::TempMinMean, v.tn, v.valid, missing),
                     figure(FigureId::TempMaxMean, v.tx, v.valid, missing),
                     figure(FigureId::TempMean, v.mean, v.valid, missing),
                     figure(FigureId::RainTotal, v.rain, v.valid, missing),
                     figure(FigureId::RainDays1mm, v.rain_days, v.valid, missing),
                     figure(FigureId::TempMaxHighest, v.tx, v.valid, missing)}},
                   {1, {figure(FigureId::PressureMean, v.pressure, v.valid, missing)}}};
  return month;
}

bool has(const std::string& page, const std::string& text) {
  return page.find(text) != std::string::npos;
}

std::size_t count_of(const std::string& page, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) {
    ++n;
  }
  return n;
}

// 2024 in progress to April: January whole, February ended early with its figures not valid,
// March's export not readable, April's not there; January and February of 2022 and 2023 give the
// averages.
class YearPage : public ::testing::Test {
 protected:
  void SetUp() override {
    const MonthValues earlier_january{"-3.0", "5.0", "1.0", "40.0", "1015.0", "2"};
    const MonthValues later_january{"-1.0", "7.0", "3.0", "60.0", "1012.0", "4"};
    // A computed month holds its checks, which are not copied: the months are made in place.
    averages_.add(month_of({2022, 1}, earlier_january));
    averages_.add(month_of({2022, 2}, earlier_january));
    averages_.add(month_of({2023, 1}, later_january));
    averages_.add(month_of({2023, 2}, later_january));
    std::vector<ComputedMonth> months;
    months.push_back(month_of({2024, 1}, {"-2.0", "6.0", "2.5", "42.0", "1013.0", "5"}));
    months.push_back(month_of({2024, 2}, {"0.5", "9.0", "4.8", "10.0", "", "", false},
                              verdict_of(MonthEnd::CutShort, 19, "/data/Quarn_2024-02.txt")));
    months.push_back(
        ComputedMonth{{2024, 3}, verdict_of(MonthEnd::BadExport), std::nullopt, {}, ""});
    for (const ComputedMonth& month : months) {
      const auto m = static_cast<std::size_t>(month.month.month - 1);
      state_.found[m] = true;
      state_.verdicts[m] = month.verdict;
      year_.add(month);
      averages_.add(month);
    }
    state_.in_progress = true;
    page_ = year_page(year_, year_.figures(), state_, averages_);
  }

  YearFigures year_{2024, 4};
  YearState state_;
  StationAverages averages_;
  std::string page_;
};

TEST_F(YearPage, SaysHowEachMonthEnded) {
  EXPECT_TRUE(has(page_,
                  "<p class=\"state in-progress\">Year in progress, January to April (February: "
                  "its export ended early, on day 20; March: its export could not be read; April: "
                  "no export)</p>"));
  // Each station's table of months marks the same months.
  EXPECT_EQ(count_of(page_, "data-month=\"1\">Jan</th>"), 2U);
  EXPECT_EQ(count_of(page_, "data-month=\"2\">Feb (ended early)</th>"), 2U);
  EXPECT_EQ(count_of(page_, "class=\"number month-bad\" data-month=\"3\">Mar (bad export)</th>"),
            2U);
  EXPECT_EQ(count_of(page_, "data-month=\"4\">Apr (no export)</th>"), 2U);
  EXPECT_FALSE(has(page_, "data-month=\"5\""));
}

// A month that is not whole names the export to blame, and says what it lacks.
TEST(YearPageState, NamesTheExportThatAMonthLacks) {
  struct Case {
    MonthVerdict verdict;
    std::string sentence;  // empty: the month is not marked
  };
  const std::vector<Case> cases = {
      {verdict_of(MonthEnd::Complete), ""},
      {verdict_of(MonthEnd::WithoutPrevious, 31, "/d/Quarn_2021-03.txt", OpenStatus::NotFound),
       "March: Quarn_2021-03.txt is missing, day 1 has no minimum temperature"},
      {verdict_of(MonthEnd::NextLacking, 30, "/d/Quarn_2021-04.txt", OpenStatus::NotFound),
       "March: Quarn_2021-04.txt is missing, day 31 is not complete"},
      {verdict_of(MonthEnd::NextLacking, 30, "/d/Quarn_2021-04.txt", OpenStatus::Other),
       "March: Quarn_2021-04.txt could not be opened, day 31 is not complete"},
      {verdict_of(MonthEnd::NotOpened, 0, "/d/Quarn_2021-03.txt", OpenStatus::Other),
       "March: Quarn_2021-03.txt could not be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    YearState state;
    state.found[2] = true;
    state.verdicts[2] = c.verdict;
    const std::string page = year_page(YearFigures(2021, 3), {}, state, StationAverages());
    EXPECT_TRUE(has(page,
                    "Complete year, January to March (January: no export; February: no "
                    "export" +
                        (c.sentence.empty() ? std::string() : "; " + c.sentence) + ")</p>"))
        << page.substr(page.find("<p class"), 200);
  }
}

TEST_F(YearPage, ShowsEachMonthsFigureThereNotValidOrNotThere) {
  const std::size_t row = page_.find("<tr data-figure=\"temp_mean\">");
  ASSERT_NE(row, std::string::npos);
  EXPECT_EQ(page_.substr(row, page_.find("</tr>", row) - row),
            "<tr data-figure=\"temp_mean\"><th scope=\"row\">Mean of (Tn + Tx) / 2 "
            "(\u00b0C)</th><td class=\"number\">2.5</td><td class=\"number invalid\" title=\"not "
            "valid\">4.8</td><td class=\"number not-there\">\u2014</td><td class=\"number "
            "not-there\">\u2014</td>");
  // February's pressure has no value: not there, like March's and April's.
  const std::size_t pressure = page_.find("<tr data-figure=\"pressure_mean\">");
  ASSERT_NE(pressure, std::string::npos);
  const std::string cells = page_.substr(pressure, page_.find("</tr>", pressure) - pressure);
  EXPECT_TRUE(has(cells, "<td class=\"number\">1013.0</td>")) << cells;
  EXPECT_EQ(count_of(cells, "not-there"), 3U) << cells;
}

TEST_F(YearPage, TheYearsExtremeNotValidIsABound) {
  // The year's highest maximum takes February's 9.0, whose month misses 6 days.
  EXPECT_TRUE(has(page_, "at least: " + std::to_string(6 + 31 + 30) + " days missing"));
}

TEST_F(YearPage, ChartsMarkAMonthNotValidAsHollow) {
  EXPECT_TRUE(has(page_, "Monthly mean temperatures and rain, ISS Nord"));
  EXPECT_TRUE(has(page_, "Monthly mean sea-level pressure, BAR Sud"));
  EXPECT_TRUE(has(page_, "<title>February: 4.8 \u00b0C, not valid</title>"));
  EXPECT_TRUE(has(page_, "<title>January: 2.5 \u00b0C</title>"));
  EXPECT_TRUE(has(page_, "<rect class=\"bar rain partial\" data-month=\"2\" data-value=\"10.0\""));
  EXPECT_TRUE(has(page_, "<rect class=\"bar rain\" data-month=\"1\" data-value=\"42.0\""));
  EXPECT_TRUE(has(page_, "<title>January: 1013.0 hPa</title>"));
  // The minima run below zero: the chart draws the zero line.
  EXPECT_TRUE(has(page_, "class=\"zero\""));
  EXPECT_EQ(count_of(page_, "data-month=\"3\" data-value="), 0U);
}

TEST_F(YearPage, ComparesTheMonthsWithTheStationsAverages) {
  // The ISS station alone has averages, of January and February only.
  EXPECT_EQ(count_of(page_, "<table class=\"averages\">"), 1U);
  const auto row = [&](int month, std::string_view figure) {
    const std::string start = "<tr data-month=\"" + std::to_string(month) + "\" data-figure=\"" +
                              std::string(figure) + "\"";
    const std::size_t at = page_.find(start);
    return at == std::string::npos ? std::string() : page_.substr(at, page_.find("</tr>", at) - at);
  };
  const std::string over = "<td>station average, 2 years (2022\u20132023)</td>";
  EXPECT_EQ(
      row(1, "temp_mean"),
      "<tr data-month=\"1\" data-figure=\"temp_mean\"><th scope=\"row\">January</th>"
      "<td>Mean of (Tn + Tx) / 2</td><td class=\"number\">2.5</td><td class=\"number\">2.0</td>" +
          over + "<td class=\"number\">+0.5 \u00b0C</td>");
  EXPECT_TRUE(has(row(1, "rain_total"), "<td class=\"number\">84 % of the average</td>"));
  EXPECT_TRUE(has(row(1, "temp_min_mean"), "<td class=\"number\">0.0 \u00b0C</td>"));
  // A month not valid shows its value in a row marked so, and no departure.
  EXPECT_TRUE(row(2, "temp_mean")
                  .starts_with("<tr data-month=\"2\" data-figure=\"temp_mean\" "
                               "class=\"invalid\">"))
      << row(2, "temp_mean");
  EXPECT_TRUE(has(row(2, "temp_mean"),
                  "<td class=\"number\">4.8</td><td class=\"number\">2.0"
                  "</td>" +
                      over + "<td class=\"number\">not valid</td>"));
  EXPECT_TRUE(has(row(2, "rain_total"), "<td class=\"number\">not valid</td>"));
  EXPECT_FALSE(has(row(1, "temp_mean"), "invalid"));
  // A count's average keeps its tenths, and so does the departure from it; a month without the
  // figure shows the average alone.
  EXPECT_TRUE(has(row(1, "rain_days_1mm"), "<td class=\"number\">+2.0 days</td>"))
      << row(1, "rain_days_1mm");
  EXPECT_TRUE(
      has(row(2, "rain_days_1mm"), "<td class=\"number\"></td><td class=\"number\">3.0</td>"))
      << row(2, "rain_days_1mm");
  EXPECT_TRUE(row(2, "rain_days_1mm").ends_with("<td class=\"number\"></td>"));
  EXPECT_TRUE(row(3, "temp_mean").empty());
}

}  // namespace
}  // namespace tavrolin
