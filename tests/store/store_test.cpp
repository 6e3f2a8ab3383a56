#include "store/store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "report/tables.hpp"
#include "store/schema.hpp"
#include "store/test_stores.hpp"

namespace tavrolin::store_test {
namespace {

class StoreTest : public testing::TestWithParam<StoreEngine> {
 protected:
  TestStore store_{GetParam()};
};

// The figures as the month table shows them, and their checks, which the table leaves out.
std::vector<std::string> figure_lines(const MonthReport& report,
                                      const std::vector<StationFigures>& figures) {
  std::vector<std::string> lines = month_table(report, figures);
  for (const StationFigures& station : figures) {
    for (const Figure& f : station.figures) {
      for (const FigureCheck& c : f.checks) {
        lines.push_back(std::string(figure_name(f.id)) + " " + c.date + " " + c.time + " " +
                        std::string(quantity_name(c.quantity)) + " " +
                        std::string(flag_name(c.flag)) + " " + std::string(test_name(c.test)));
      }
    }
  }
  return lines;
}

// The month table's rows as the months table holds them.
std::vector<std::string> expected_months_rows(const SampleMonth& sample) {
  std::vector<std::string> rows;
  for_each_month_row(sample.report, sample.figures, [&](const MonthCells& cells) {
    std::string row;
    for (std::size_t c = 1; c < cells.size(); ++c) {
      std::string_view cell = cells[c];
      if (c == 8) cell = cell == "true" ? "1" : "0";
      row += cell.empty() ? "NULL" : normalised(cell);
      row += '|';
    }
    rows.push_back(row + "complete|");
  });
  std::ranges::sort(rows);
  return rows;
}

std::vector<std::string> expected_findings_rows(const SampleMonth& sample) {
  std::vector<std::string> rows;
  for_each_qc_row(sample.report, [&](const QcCells& cells) {
    std::string row;
    for (const std::size_t c : {0, 1, 2, 4, 5, 6, 7, 8, 9}) {
      row += cells[c].empty() ? "NULL" : normalised(cells[c]);
      row += '|';
    }
    rows.push_back(row);
  });
  return rows;
}

// The tidy and month tables, the figures and everything else of the month that the history
// reads come back as they were written; the months and findings tables hold the rows of the
// report's month and qc tables, and the exports' identity is listed with the month.
TEST_P(StoreTest, MonthReadsBackAsWritten) {
  const SampleMonth sample = sample_month(3);
  Store store = store_.open();
  const WriteOutcome outcome = store.write_month(sample.to_store());
  EXPECT_FALSE(outcome.kept);
  EXPECT_EQ(outcome.stored_days, 3);

  const std::optional<StoredMonth> stored = store.read_month({2024, 2});
  ASSERT_TRUE(stored && stored->report);
  const MonthReport& report = *stored->report;
  EXPECT_EQ(tidy_table(report), tidy_table(sample.report));
  EXPECT_EQ(figure_lines(report, stored->figures), figure_lines(sample.report, sample.figures));
  EXPECT_EQ(stored->verdict, MonthVerdict::Complete);
  EXPECT_EQ(stored->diagnostics, sample.to_store().diagnostics);
  EXPECT_EQ(report.days_in_month, 29);
  EXPECT_TRUE(report.complete);
  EXPECT_EQ(report.stations.TabNumColStations, sample.report.stations.TabNumColStations);
  ASSERT_EQ(report.station_info.size(), 3U);
  EXPECT_EQ(report.station_info[0].name, "Quarn garden");
  EXPECT_EQ(report.station_info[0].latitude, 50.8503);
  EXPECT_EQ(report.station_info[0].elevation, 56.5);
  EXPECT_TRUE(report.station_info[1].empty());
  for (std::size_t d = 0; d < 3; ++d) {
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
      const DailyValue& got = report.days[d].values[0][q];
      const DailyValue& wrote = sample.report.days[d].values[0][q];
      EXPECT_EQ(got.qc_test, wrote.qc_test);
      EXPECT_EQ(got.record, wrote.record);
    }
  }

  const std::unique_ptr<Connection> connection = store_.connect();
  std::vector<std::string> months_rows =
      rows_of(*connection,
              "SELECT station, kind, figure, value, date, time, missing_days, valid, qc, verdict "
              "FROM months");
  std::ranges::sort(months_rows);
  EXPECT_EQ(months_rows, expected_months_rows(sample));
  const std::vector<std::string> findings = expected_findings_rows(sample);
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(rows_of(*connection,
                    "SELECT file, line, instant, station, quantity, value, test, limit_value, flag "
                    "FROM findings ORDER BY seq"),
            findings);

  const std::vector<StoredMonthEntry> months = store.stored_months();
  ASSERT_EQ(months.size(), 1U);
  EXPECT_EQ(months[0].month.year, 2024);
  EXPECT_EQ(months[0].month.month, 2);
  EXPECT_EQ(months[0].days_closed, 3);
  EXPECT_EQ(months[0].exports, sample.exports);
  EXPECT_FALSE(store.read_month({2024, 3}));
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest,
                         testing::Values(StoreEngine::SQLite, StoreEngine::PostgreSQL),
                         [](const testing::TestParamInfo<StoreEngine>& info) {
                           return engine_name(info.param);
                         });

}  // namespace
}  // namespace tavrolin::store_test
