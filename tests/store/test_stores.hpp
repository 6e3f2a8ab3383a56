#pragma once

// The stores the tests write: a fresh SQLite file, or a schema of its own on the throwaway
// PostgreSQL server that ctest starts (tests/store/postgresql_cluster.sh); the tables of a store
// dumped as text, to compare whole stores; and a month of three days with checks to write.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/month_figures.hpp"
#include "report/month_report.hpp"
#include "store/connection.hpp"
#include "store/store.hpp"
#include "store/store_url.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin::store_test {

// A store of one engine that the test owns: made empty, removed with the object.
class TestStore {
 public:
  explicit TestStore(StoreEngine engine);
  ~TestStore();
  TestStore(const TestStore&) = delete;
  TestStore& operator=(const TestStore&) = delete;

  // A new connection to it.
  std::unique_ptr<Connection> connect() const;
  Store open() const { return Store(connect()); }
  // The store as --store names it.
  std::string url() const;
  // Every row of every table, in key order, each cell as text ("NULL" for NULL; numbers as the
  // doubles they read as).
  std::vector<std::string> dump() const;

 private:
  StoreEngine engine_;
  test::TempDir folder_;
  std::string target_;  // the SQLite file, or the connection string with its schema
  std::string schema_;  // on PostgreSQL
  std::string server_;  // on PostgreSQL, the server's connection string
};

std::string engine_name(StoreEngine engine);

// A decimal as either engine gives it back ("12", "12.0"), as the shortest text of its double;
// any other text, a whole number among them, as it is.
std::string normalised(std::string_view cell);

// The rows `sql` gives, each its cells joined by '|', NULL as "NULL".
std::vector<std::string> rows_of(Connection& connection, const std::string& sql);

// A month as the pipeline hands it over, with what it points into.
struct SampleMonth {
  MonthReport report;
  std::vector<StationFigures> figures;
  std::vector<ExportIdentity> exports;
  MonthVerdict verdict;

  MonthToStore to_store() const {
    return {{report.year, report.month},
            verdict,
            &report,
            figures,
            exports,
            "Quarn_2024-02.txt:9: a line\n",
            "2024-03-01T09:00:00.000000000+01:00"};
  }
};

// February 2024 of an ISS, an AGR and a BAR station, `days` days long (two at least), its values
// shifted by `shift` tenths, with a flagged value and the findings of a range and a time-order
// check.
SampleMonth sample_month(int days, int shift = 0);

}  // namespace tavrolin::store_test
