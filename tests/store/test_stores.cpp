/*
 * Gives the store tests a fresh store on either engine, a way to read its rows as comparable text,
 * and a sample month to write. A TestStore settles its SQLite path or creates its PostgreSQL
 * schema on construction, and connect and url lead back to that place. Its dump goes through
 * connect and rows_of, which passes cells through normalised, so contents compare as lists of
 * strings. In sample_month the days come first, then the findings of real checks, then the figures
 * worked out from that report.
 */
#include "store/test_stores.hpp"

#include <unistd.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "base/record_stamp.hpp"
#include "checks/limits.hpp"
#include "export/record.hpp"
#include "report/report_fixture.hpp"
#include "store/postgresql_connection.hpp"
#include "store/sqlite_connection.hpp"
#include "support/export_text.hpp"

namespace tavrolin::store_test {

namespace {

// The server's connection string, which ctest's fixture writes to the file it names.
std::string server_connection_string() {
  const char* const file = std::getenv("TAVROLIN_TEST_POSTGRESQL");
  if (file == nullptr) {
    throw std::runtime_error("TAVROLIN_TEST_POSTGRESQL names no file: run the tests through ctest");
  }
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  if (text.empty()) throw std::runtime_error(std::string("no connection string in ") + file);
  return text;
}

}  // namespace

// Rewrites a decimal number in its shortest form, so that "1013.20" and "1013.2" compare equal
// whichever engine or table wrote them. Text without a point or an e is returned untouched, which
// keeps the leading zero of "06451"; text that is not a number to its last character, such as
// "18.5 14:05", is kept too.
std::string normalised(std::string_view cell) {
  if (cell.find_first_of(".eE") == std::string_view::npos) return std::string(cell);
  double value = 0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  if (error != std::errc() || end != cell.data() + cell.size()) return std::string(cell);
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room
  // here.
  std::array<char, 32> text{};
  return {text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr};
}

std::string engine_name(StoreEngine engine) {
  return engine == StoreEngine::SQLite ? "SQLite" : "PostgreSQL";
}

TestStore::TestStore(StoreEngine engine) : engine_(engine) {
  if (engine == StoreEngine::SQLite) {
    target_ = (folder_ / "Tavrolin.sqlite").string();
    return;
  }
  // The process id keeps apart test processes running at once on one server, and the counter keeps
  // apart the stores of one process, as when a test compares two.
  static std::atomic<int> made{0};
  schema_ = "test_" + std::to_string(getpid()) + "_" + std::to_string(made++);
  server_ = server_connection_string();
  connect_postgresql(server_)->run_script("CREATE SCHEMA " + schema_);
  // Unqualified table names now resolve to this store's own schema. Appending a key this way needs
  // server_ to be in key=value form, not a URL.
  target_ = server_ + " options='-csearch_path=" + schema_ + "'";
}

TestStore::~TestStore() {
  // Connects through server_, as the constructor did. CASCADE is needed because the schema still
  // holds the store's tables, and the error is caught because an exception leaving a destructor
  // would end the test program.
  if (engine_ == StoreEngine::PostgreSQL) {
    try {
      connect_postgresql(server_)->run_script("DROP SCHEMA " + schema_ + " CASCADE");
    } catch (const StoreError&) {
      // The server goes with the cluster at the end of the tests.
    }
  }
}

std::unique_ptr<Connection> TestStore::connect() const {
  return engine_ == StoreEngine::SQLite ? connect_sqlite(target_) : connect_postgresql(target_);
}

std::string TestStore::url() const {
  return engine_ == StoreEngine::SQLite ? "sqlite:" + target_ : target_;
}

// Ends each cell with a bar and writes a null as NULL, so a row of 1.50 and a null gives
// "1.5|NULL|". A text cell holding the word NULL looks the same as a null.
std::vector<std::string> rows_of(Connection& connection, const std::string& sql) {
  std::vector<std::string> rows;
  connection.run(sql, {}, [&](std::span<const SqlCell> cells) {
    std::string row;
    for (const SqlCell& cell : cells) {
      row += cell ? normalised(*cell) : "NULL";
      row += '|';
    }
    rows.push_back(row);
  });
  return rows;
}

// The fixed ORDER BY makes two dumps equal whenever the rows are, whatever order they were written
// in. A table added to the schema must be listed here too, or tests comparing dumps will not
// notice changes in it.
std::vector<std::string> TestStore::dump() const {
  const std::unique_ptr<Connection> connection = connect();
  std::vector<std::string> all;
  for (const std::string_view table :
       {"schema_version ORDER BY version", "month_verdicts ORDER BY month",
        "stations ORDER BY month, position", "exports ORDER BY month, file",
        "days ORDER BY month, position, day, quantity", "month_days ORDER BY month",
        "months ORDER BY month, position, figure", "findings ORDER BY month, seq",
        "runs ORDER BY started, options"}) {
    all.push_back(std::string("-- ") + std::string(table));
    for (std::string& row : rows_of(*connection, "SELECT * FROM " + std::string(table))) {
      all.push_back(std::move(row));
    }
  }
  return all;
}

namespace {

using report_test::DayText;

// Records of the ISS station at cell 1 and the BAR one at cell 30 of the fixture's table.
std::string record_line(std::string_view stamp, std::string_view temperature) {
  std::vector<std::string> cells(32, "----");
  cells[0] = stamp;
  cells[1] = temperature;
  cells[30] = "1013.2";
  return test::join_cells(cells);
}

// A reading out of range, and a record stamped before the one it follows.
ReadingChecks checks_with_findings(const StationTable& stations) {
  ReadingChecks checks(stations, {kDefaultLimits, kDefaultLimits, kDefaultLimits}, {},
                       CheckThreads{0});
  Record record;
  StampReader stamps;
  const std::array<std::pair<std::string_view, std::string_view>, 3> records = {
      {{"01/02/2024 10:00", "5.0"}, {"01/02/2024 10:05", "99.0"}, {"01/02/2024 10:01", "5.1"}}};
  std::uint64_t line = 8;
  for (const auto& [stamp, temperature] : records) {
    const std::string text = record_line(stamp, temperature);
    record.assign(text);
    checks.check(record, stamps.read(record.DateHeure()), "/srv/wx/Quarn_2024-02.txt", line++);
  }
  checks.finish();
  return checks;
}

}  // namespace

// Equal arguments give equal months, and another shift gives other values for the same days. Needs
// days of at least 2, since the second day is edited below and at(1) throws without it.
SampleMonth sample_month(int days, int shift) {
  std::vector<DayText> written;
  for (int d = 0; d < days; ++d) {
    // Counts in tenths to avoid floating-point rounding: base 185 with shift 4 on the third day is
    // 185 + 4 + 6 = 195, written "19.5". The sum must not be negative, or the remainder would
    // bring a minus sign after the point.
    const auto tenths = [&](int base) {
      return std::to_string((base + shift + 3 * d) / 10) + "." +
             std::to_string((base + shift + 3 * d) % 10);
    };
    written.push_back({tenths(-21 + 100), tenths(85 + 100) + " 14:05", tenths(12), tenths(550),
                       tenths(180) + " 03:10", tenths(10132) + " 04:00", tenths(10188) + " 16:20"});
  }
  SampleMonth sample;
  sample.report = report_test::february_of(written);
  sample.report.days.at(1).values[0][static_cast<std::size_t>(Quantity::TempMax)].datetime =
      "2024-02-02T14:05+01:00";
  report_test::flag(sample.report.days, 2, 0, Quantity::TempMax, Flag::Suspect, QcTest::Step);
  sample.report.station_info = {{"Quarn garden", 50.8503, 4.3517, 56.5, "06451"}, {}, {}};
  sample.report.checks.emplace(checks_with_findings(sample.report.stations));
  // Worked out only after the edits above, so that the figures are drawn from the report as it
  // will be stored.
  sample.figures = calendar_month_figures(sample.report);
  sample.verdict.days = days;
  // The 19-digit numbers are beyond what a double holds exactly, so a store that passed them
  // through one would fail the comparison of exports.
  sample.exports = {{"Quarn_2024-01.txt", 1200, 1706745600123456789, std::string(64, 'a'),
                     "01/01/2024 00:00", "31/01/2024 23:59"},
                    {"Quarn_2024-02.txt", 3400 + shift, 1709251200987654321, std::string(64, 'b'),
                     "01/02/2024 00:00", "29/02/2024 23:59"},
                    {"Quarn_2024-03.txt", 560, 1709280000000000001, std::string(64, 'c'),
                     "01/03/2024 00:00", ""}};
  return sample;
}

}  // namespace tavrolin::store_test
