#include "store/store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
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
  EXPECT_EQ(stored->verdict, sample.verdict);
  EXPECT_EQ(stored->diagnostics, sample.to_store().diagnostics);
  EXPECT_EQ(report.days_in_month, 29);
  EXPECT_TRUE(report.complete);
  EXPECT_EQ(report.stations.TabNumColStations, sample.report.stations.TabNumColStations);
  ASSERT_EQ(report.station_info.size(), 3U);
  EXPECT_EQ(report.station_info[0].name, "Quarn garden");
  EXPECT_EQ(report.station_info[0].latitude, 50.8503);
  EXPECT_EQ(report.station_info[0].elevation, 56.5);
  EXPECT_EQ(report.station_info[0].wmo_index, "06451");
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

// A month written again, as it was or after another month, leaves the same rows.
TEST_P(StoreTest, WritingTwiceLeavesTheSameRows) {
  const SampleMonth sample = sample_month(3);
  Store store = store_.open();
  store.write_month(sample.to_store());
  const std::vector<std::string> once = store_.dump();
  SampleMonth march = sample_month(2, 7);
  march.report.month = 3;
  store.write_month(sample.to_store());
  EXPECT_EQ(store_.dump(), once);
  store.write_month(march.to_store());
  store.write_month(sample.to_store());
  store.write_month(march.to_store());
  const TestStore sequential(GetParam());
  Store in_order = sequential.open();
  in_order.write_month(sample.to_store());
  in_order.write_month(march.to_store());
  EXPECT_EQ(store_.dump(), sequential.dump());
}

// A write of fewer closed days than the store holds of the month leaves the stored month as it
// is and says so, as a bad export does; one of as many days replaces it, a corrected value and
// all.
TEST_P(StoreTest, LesserWriteKeepsTheStoredDays) {
  Store store = store_.open();
  const SampleMonth three = sample_month(3);
  store.write_month(three.to_store());
  const std::vector<std::string> stored = store_.dump();

  const SampleMonth two = sample_month(2, 5);
  SampleMonth bad;
  bad.verdict.end = MonthEnd::BadExport;
  MonthToStore bad_write = bad.to_store();
  bad_write.month = {2024, 2};
  bad_write.report = nullptr;
  for (const MonthToStore& lesser : {two.to_store(), bad_write}) {
    const WriteOutcome outcome = store.write_month(lesser);
    EXPECT_TRUE(outcome.kept);
    EXPECT_EQ(outcome.stored_days, 3);
    EXPECT_EQ(store_.dump(), stored);
  }

  const SampleMonth corrected = sample_month(3, 4);
  EXPECT_FALSE(store.write_month(corrected.to_store()).kept);
  const std::optional<StoredMonth> read = store.read_month({2024, 2});
  ASSERT_TRUE(read && read->report);
  EXPECT_EQ(tidy_table(*read->report), tidy_table(corrected.report));
  EXPECT_NE(tidy_table(*read->report), tidy_table(three.report));
}

// A month that ended early, whose exports were bad or did not open, reads back with its
// verdict whole: the history tells and marks a month by it.
TEST_P(StoreTest, VerdictsReadBack) {
  Store store = store_.open();
  SampleMonth early = sample_month(2);
  early.verdict = {MonthEnd::NextLacking,
                   2,
                   "Quarn_2024-03.txt",
                   "Quarn_2024-02.txt",
                   {OpenStatus::NotFound, ENOENT}};
  early.report.complete = false;
  early.report.ended_early = "Quarn_2024-02.txt";
  store.write_month(early.to_store());
  MonthToStore bad = early.to_store();
  bad.month = {2024, 5};
  bad.verdict = {MonthEnd::BadExport, 0, "Quarn_2024-05.txt", {}, {}};
  bad.report = nullptr;
  store.write_month(bad);
  MonthToStore unopened = bad;
  unopened.month = {2024, 6};
  unopened.verdict = {MonthEnd::NotOpened, 0, "Quarn_2024-06.txt", {}, {OpenStatus::Other, EACCES}};
  store.write_month(unopened);

  const std::optional<StoredMonth> ended = store.read_month({2024, 2});
  ASSERT_TRUE(ended && ended->report);
  EXPECT_EQ(ended->verdict, early.verdict);
  EXPECT_FALSE(ended->report->complete);
  EXPECT_EQ(ended->report->ended_early, "Quarn_2024-02.txt");
  EXPECT_EQ(ended->report->days_summarised(), 2);
  for (const MonthToStore& written : {bad, unopened}) {
    const std::optional<StoredMonth> failed = store.read_month(written.month);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->verdict, written.verdict);
    EXPECT_FALSE(failed->report);
    EXPECT_TRUE(failed->figures.empty());
  }
  const std::vector<StoredMonthEntry> months = store.stored_months();
  ASSERT_EQ(months.size(), 3U);
  EXPECT_EQ(months[1].verdict.end, MonthEnd::BadExport);
  EXPECT_EQ(months[1].days_closed, 0);
}

// Quotes, semicolons and SQL in a station's name and identifier are values like any other.
TEST_P(StoreTest, NamesWithQuotesAndSemicolonsAreStoredIntact) {
  SampleMonth sample = sample_month(2);
  sample.report.stations.TabNomStations[0] = "ISS O'Brien\"; DROP TABLE days; --";
  sample.report.stations.TabIdStations[0] = "A'1;$1";
  sample.report.stations.TabIdStations[2] = "Bé\\'";
  Store store = store_.open();
  store.write_month(sample.to_store());
  const std::optional<StoredMonth> read = store.read_month({2024, 2});
  ASSERT_TRUE(read && read->report);
  EXPECT_EQ(read->report->stations.TabNomStations, sample.report.stations.TabNomStations);
  EXPECT_EQ(read->report->stations.TabIdStations, sample.report.stations.TabIdStations);
  EXPECT_EQ(tidy_table(*read->report), tidy_table(sample.report));
}

// A station named in Windows-1252, as the logger writes, is stored in UTF-8 in every table that
// names it, and read back so; the days of a month long enough that they go in many statements
// keep each its own date.
TEST_P(StoreTest, TextsOfOtherEncodingsAreStoredAsUtf8) {
  SampleMonth sample = sample_month(12);
  sample.report.stations.TabNomStations[0] = "ISS Jardin d'\xE9t\xE9";
  sample.report.stations.TabIdStations[0] = "J\xE9";
  Store store = store_.open();
  store.write_month(sample.to_store());
  const std::unique_ptr<Connection> connection = store_.connect();
  EXPECT_EQ(rows_of(*connection, "SELECT name, station FROM stations WHERE position = 0"),
            std::vector<std::string>{"ISS Jardin d'\xC3\xA9t\xC3\xA9|J\xC3\xA9|"});
  for (const char* table : {"days", "months"}) {
    EXPECT_EQ(rows_of(*connection,
                      std::string("SELECT DISTINCT station FROM ") + table + " WHERE position = 0"),
              std::vector<std::string>{"J\xC3\xA9|"})
        << table;
  }
  std::vector<std::string> dates;
  for (const ReportDay& day : sample.report.days) dates.push_back(iso_date(day.date) + "|");
  EXPECT_EQ(rows_of(*connection,
                    "SELECT date FROM days WHERE position = 0 AND quantity = "
                    "'temp_max' ORDER BY day"),
            dates);
  const std::optional<StoredMonth> read = store.read_month({2024, 2});
  ASSERT_TRUE(read && read->report);
  EXPECT_EQ(read->report->stations.TabIdStations[0], "J\xC3\xA9");
  EXPECT_EQ(read->report->days.size(), 12U);
}

// Packed days that are cut short, run on, are not packed or are not there are refused with a
// message that names the store, rather than read as some other days.
TEST_P(StoreTest, UnreadablePackedDaysAreRefused) {
  const SampleMonth sample = sample_month(3);
  for (const std::string_view change :
       {"UPDATE month_days SET packed = substr(packed, 1, length(packed) - 1)",
        "UPDATE month_days SET packed = packed || '1:x'", "UPDATE month_days SET packed = 'x'",
        "UPDATE month_days SET packed = '99:1'", "DELETE FROM month_days"}) {
    const TestStore target(GetParam());
    Store store = target.open();
    store.write_month(sample.to_store());
    target.connect()->run_script(change);
    try {
      store.read_month({2024, 2});
      ADD_FAILURE() << "read after " << change;
    } catch (const StoreError& error) {
      const std::string message = error.what();
      EXPECT_TRUE(message.starts_with(store.name() + ": unreadable packed days")) << message;
    }
  }
}

// A store of another schema version, or of none, is refused with a message that says so, and
// left as it is.
TEST_P(StoreTest, AnotherSchemaVersionIsRefused) {
  store_.open();
  for (const std::string_view change :
       {"UPDATE schema_version SET version = 99", "DELETE FROM schema_version"}) {
    store_.connect()->run_script(change);
    const std::vector<std::string> before = store_.dump();
    try {
      store_.open();
      ADD_FAILURE() << "opened after " << change;
    } catch (const StoreError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(change.starts_with("UPDATE") ? "schema version 99" : "no version"),
                std::string::npos)
          << message;
      EXPECT_NE(message.find("version " + std::to_string(kSchemaVersion) + " only"),
                std::string::npos)
          << message;
    }
    EXPECT_EQ(store_.dump(), before);
  }
}

// Two writers at once, each with its own connection, one writing a short version of a month
// and the other a longer one, each besides months of its own: both succeed, and the store holds
// what writing one after the other leaves, whichever came first.
TEST_P(StoreTest, TwoWritersAtOnce) {
  store_.open();
  std::vector<SampleMonth> first_months, second_months;
  for (int m = 0; m < 4; ++m) {
    first_months.push_back(sample_month(3, m));
    first_months.back().report.month = 3 + m;
    second_months.push_back(sample_month(3, 10 + m));
    second_months.back().report.month = 7 + m;
  }
  const SampleMonth shorter = sample_month(2, 1);
  const SampleMonth longer = sample_month(3, 2);
  const auto writer = [&](const std::vector<SampleMonth>& own, const SampleMonth& shared,
                          std::string& failure) {
    try {
      Store store = store_.open();
      for (int round = 0; round < 5; ++round) {
        for (const SampleMonth& month : own) {
          store.write_month(shared.to_store());
          store.write_month(month.to_store());
        }
      }
    } catch (const StoreError& error) {
      failure = error.what();
    }
  };
  std::string first_failure, second_failure;
  std::thread first(writer, std::cref(first_months), std::cref(shorter), std::ref(first_failure));
  std::thread second(writer, std::cref(second_months), std::cref(longer), std::ref(second_failure));
  first.join();
  second.join();
  EXPECT_EQ(first_failure, "");
  EXPECT_EQ(second_failure, "");

  const TestStore sequential(GetParam());
  Store in_order = sequential.open();
  for (const SampleMonth& month : first_months) in_order.write_month(month.to_store());
  for (const SampleMonth& month : second_months) in_order.write_month(month.to_store());
  in_order.write_month(longer.to_store());
  EXPECT_EQ(store_.dump(), sequential.dump());
}

// Passes every call on to the real connection, except the one it was told to fail, which does
// nothing and throws as the engine would.
class FaultyConnection : public Connection {
 public:
  FaultyConnection(std::unique_ptr<Connection> real, int failing)
      : real_(std::move(real)), failing_(failing) {}

  void run(std::string_view sql, std::span<const SqlValue> parameters,
           const RowSink& row) override {
    call();
    real_->run(sql, parameters, row);
  }
  void run_script(std::string_view sql) override {
    call();
    real_->run_script(sql);
  }
  void begin(Begin kind) override {
    call();
    real_->begin(kind);
  }
  void commit() override {
    call();
    real_->commit();
  }
  void rollback() noexcept override { real_->rollback(); }
  bool has_table(std::string_view name) override {
    call();
    return real_->has_table(name);
  }
  const std::string& name() const override { return real_->name(); }

  int calls() const { return calls_; }
  void fail_at(int call) {
    calls_ = 0;
    failing_ = call;
  }

 private:
  void call() {
    if (++calls_ == failing_) throw StoreError(name() + ": the call made to fail");
  }

  std::unique_ptr<Connection> real_;
  int failing_ = 0;
  int calls_ = 0;
};

// A write that fails at any of its calls, the commit included, leaves the store as it was; the
// next write completes it. The month is long enough that its days go in statements of many rows,
// and then in those of one.
TEST_P(StoreTest, FailureAtEachCallLeavesNothingHalfWritten) {
  const SampleMonth before = sample_month(12);
  const SampleMonth after = sample_month(12, 6);
  auto owned = std::make_unique<FaultyConnection>(store_.connect(), 0);
  FaultyConnection& faulty = *owned;
  Store store(std::move(owned));
  store.write_month(before.to_store());
  const std::vector<std::string> old_rows = store_.dump();
  faulty.fail_at(0);
  store.write_month(after.to_store());
  const int calls = faulty.calls();
  const std::vector<std::string> new_rows = store_.dump();
  ASSERT_NE(new_rows, old_rows);
  ASSERT_GT(calls, 50);

  for (int failing = 1; failing <= calls; ++failing) {
    faulty.fail_at(0);
    store.write_month(before.to_store());
    faulty.fail_at(failing);
    EXPECT_THROW(store.write_month(after.to_store()), StoreError) << failing;
    EXPECT_EQ(store_.dump(), old_rows) << "call " << failing << " of " << calls;
    faulty.fail_at(0);
    store.write_month(after.to_store());
    EXPECT_EQ(store_.dump(), new_rows) << "call " << failing << " of " << calls;
  }
}

// Setting up the schema of a new store fails at any call without leaving part of it: the next
// open makes it whole.
TEST_P(StoreTest, FailureSettingUpTheSchemaLeavesNoTable) {
  for (int failing = 1;; ++failing) {
    try {
      Store store(std::make_unique<FaultyConnection>(store_.connect(), failing));
      break;
    } catch (const StoreError&) {
      EXPECT_FALSE(store_.connect()->has_table("schema_version")) << failing;
      EXPECT_FALSE(store_.connect()->has_table("days")) << failing;
    }
  }
  store_.open().write_month(sample_month(2).to_store());
  EXPECT_TRUE(store_.open().read_month({2024, 2}));
}

// A run's record is updated by its start and options, and keeps no password.
TEST_P(StoreTest, RunsAreRecordedWithoutPasswords) {
  Store store = store_.open();
  RunRecord run{"2024-03-01T09:00:00.123456789+01:00", "1.1.0",
                "--records --store postgresql://wx:s3cret@db/wx", std::nullopt, ""};
  store.write_run(run);
  run.status = 1;
  run.message = "host=db password=s3cret: could not connect";
  store.write_run(run);
  const std::vector<std::string> rows =
      rows_of(*store_.connect(), "SELECT started, version, options, status, message FROM runs");
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].find("s3cret"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("|1|host=db password="), std::string::npos) << rows[0];
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest,
                         testing::Values(StoreEngine::SQLite, StoreEngine::PostgreSQL),
                         [](const testing::TestParamInfo<StoreEngine>& info) {
                           return engine_name(info.param);
                         });

}  // namespace
}  // namespace tavrolin::store_test
