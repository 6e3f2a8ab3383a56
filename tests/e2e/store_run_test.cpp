// The runs that keep a store: the month run writes its month once its files are in place, and
// --records reads every month whose exports are unchanged from it instead of the exports, on a
// real SQLite file and a real PostgreSQL server.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_in_process.hpp"
#include "store/test_stores.hpp"
#include "support/export_text.hpp"
#include "support/faulty_calls.hpp"
#include "support/files.hpp"

namespace tavrolin::test {
namespace {

using store_test::TestStore;

const LocalClock kLater{2030, 1, 1, 10};

// Counts the opens of the exports, through the calls every read of them takes.
class ExportOpens : public FaultyCalls {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    if (std::strstr(path, "Quarn_") != nullptr) ++opens_;
    return FaultyCalls::open(path, flags, mode);
  }
  int opens() const { return opens_; }

 private:
  std::atomic<int> opens_{0};
};

// The rows of a CSV table after its header, sorted, each cell as rows_of gives a store's.
std::vector<std::string> table_rows(const std::filesystem::path& path) {
  std::istringstream text(read_file(path));
  std::vector<std::string> rows;
  std::string line;
  std::getline(text, line);
  while (std::getline(text, line)) {
    if (line.ends_with('\r')) line.pop_back();
    std::string row;
    for (const std::string& cell : fields_of(line)) {
      row += cell.empty() ? "NULL" : store_test::normalised(cell);
      row += '|';
    }
    rows.push_back(row);
  }
  std::ranges::sort(rows);
  return rows;
}

std::vector<std::string> sorted_rows(const TestStore& store, const std::string& sql) {
  const std::unique_ptr<Connection> connection = store.connect();
  std::vector<std::string> rows = store_test::rows_of(*connection, sql);
  std::ranges::sort(rows);
  return rows;
}

// The stored days of February 2024 in the columns of the tidy table.
constexpr const char* kTidyRows =
    "SELECT d.date, s.name, d.station, d.kind, d.quantity, d.value, d.time, d.hours_covered, "
    "d.qc, d.instant, d.logged_value, d.left_out FROM days d JOIN stations s ON s.month = d.month "
    "AND "
    "s.position = "
    "d.position WHERE d.month = '2024-02'";
// Its figures in the columns of the month table.
constexpr const char* kMonthRows =
    "SELECT s.name, m.station, m.kind, m.figure, m.value, m.date, m.time, m.missing_days, CASE "
    "m.valid WHEN 1 THEN 'true' ELSE 'false' END, m.qc FROM months m JOIN stations s ON s.month "
    "= m.month AND s.position = m.position WHERE m.month = '2024-02'";

// A store's rows but those of its runs, which tell each run.
std::vector<std::string> month_rows(const TestStore& store) {
  std::vector<std::string> rows = store.dump();
  rows.erase(
      std::ranges::find_if(rows, [](const std::string& row) { return row.starts_with("-- runs"); }),
      rows.end());
  return rows;
}

class StoreRunTest : public ::testing::TestWithParam<StoreEngine> {
 protected:
  // The cluster that ctest starts for the store's tests, as they find it.
  static void SetUpTestSuite() {
    setenv("TAVROLIN_TEST_POSTGRESQL", TAVROLIN_TEST_POSTGRESQL_FILE, 0);
  }

  void write_exports(const RunFolder& folder) const {
    for (int month = 1; month <= 4; ++month) folder.write_export(2024, month);
  }
  InProcessResult run(const RunFolder& folder, std::vector<std::string> arguments,
                      SystemCalls& calls = operating_system()) const {
    arguments.insert(arguments.begin(), {"--dir", folder.folder(), "--store", store_.url()});
    return folder.run_with(arguments, kLater, calls);
  }

  TestStore store_{GetParam()};
};

// The stored days and figures are the tidy and month tables row for row; the run again leaves
// the same rows.
TEST_P(StoreRunTest, MonthRunStoresItsTablesOnce) {
  const RunFolder folder;
  write_exports(folder);
  const InProcessResult first = run(folder, {"--month", "2024-02", "--report"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(sorted_rows(store_, kTidyRows),
            table_rows(folder.path_of("Tavrolin_2024-02.tidy.csv")));
  EXPECT_EQ(sorted_rows(store_, kMonthRows),
            table_rows(folder.path_of("Tavrolin_2024-02.month.csv")));
  EXPECT_EQ(
      sorted_rows(store_, "SELECT file FROM exports"),
      (std::vector<std::string>{"Quarn_2024-01.txt|", "Quarn_2024-02.txt|", "Quarn_2024-03.txt|"}));
  const std::vector<std::string> once = store_.dump();
  ASSERT_EQ(run(folder, {"--month", "2024-02", "--report"}).status, 0);
  EXPECT_EQ(store_.dump(), once);
}

// A run that closes fewer days keeps the stored ones, as it keeps the summary, and says so.
TEST_P(StoreRunTest, LesserRunKeepsTheStoredDays) {
  const RunFolder folder;
  write_exports(folder);
  ASSERT_EQ(run(folder, {"--month", "2024-02"}).status, 0);
  const std::vector<std::string> whole = month_rows(store_);
  // February's records end on the 10th, 12:00 UTC.
  folder.write_export(2024, 2, 600, 1707566400);
  const InProcessResult lesser = run(folder, {"--month", "2024-02"});
  EXPECT_EQ(lesser.status, 3);
  EXPECT_NE(lesser.err.find("2024-02 kept, it holds 29 days and this run 9"), std::string::npos)
      << lesser.err;
  EXPECT_EQ(month_rows(store_), whole);
}

// The second --records reads no export and writes the files of a run without the store; an
// export corrected since is read again, and so are the months read from it.
TEST_P(StoreRunTest, RecordsReadUnchangedMonthsFromTheStore) {
  const RunFolder folder;
  const RunFolder plain;
  write_exports(folder);
  write_exports(plain);
  ASSERT_EQ(plain.run_with({"--dir", plain.folder(), "--records"}, kLater).status, 3);
  const std::vector<std::string> names = {"Tavrolin_records.csv", "Tavrolin_records.html"};

  ExportOpens first;
  const InProcessResult filled = run(folder, {"--records"}, first);
  EXPECT_EQ(filled.status, 3) << filled.err;
  EXPECT_GT(first.opens(), 0);
  ExportOpens second;
  const InProcessResult again = run(folder, {"--records"}, second);
  EXPECT_EQ(again.status, 3);
  EXPECT_EQ(again.err, filled.err);
  EXPECT_EQ(second.opens(), 0);
  for (const std::string& name : names) {
    EXPECT_EQ(read_file(folder.path_of(name)), read_file(plain.path_of(name))) << name;
  }

  // A warmer afternoon in February: its months (January to March) are walked again.
  const std::vector<std::string> before = store_.dump();
  for (const RunFolder* f : {&folder, &plain}) {
    std::string text = read_file(f->path_of("Quarn_2024-02.txt"));
    const std::size_t line = text.find("\n10/02/2024 14:00;");
    ASSERT_NE(line, std::string::npos);
    const std::size_t cell = text.find(';', line) + 1;
    text.replace(cell, text.find(';', cell) - cell, "19.5");
    write_file(f->path_of("Quarn_2024-02.txt"), text);
  }
  ASSERT_EQ(plain.run_with({"--dir", plain.folder(), "--records"}, kLater).status, 3);
  ExportOpens corrected;
  EXPECT_EQ(run(folder, {"--records"}, corrected).status, 3);
  EXPECT_GT(corrected.opens(), 0);
  EXPECT_NE(store_.dump(), before);
  for (const std::string& name : names) {
    EXPECT_EQ(read_file(folder.path_of(name)), read_file(plain.path_of(name))) << name;
  }
}

// The records read a month's values alone, yet a month they store keeps every finding of its
// checks, as the month's own run stores them.
TEST_P(StoreRunTest, RecordsStoreEveryFindingOfTheirMonths) {
  const RunFolder folder;
  write_exports(folder);
  // The record of 10/02 14:00 written again an hour later, out of order: a suspect one.
  std::string text = read_file(folder.path_of("Quarn_2024-02.txt"));
  const std::size_t at = text.find("\n10/02/2024 14:00;") + 1;
  const std::size_t later = text.find("\n10/02/2024 15:00;") + 1;
  ASSERT_GT(later, at);
  const std::string record = text.substr(at, text.find('\n', at) + 1 - at);
  text.insert(text.find('\n', later) + 1, record);
  write_file(folder.path_of("Quarn_2024-02.txt"), text);
  const std::string findings =
      "SELECT seq, line, quantity, test, flag FROM findings WHERE month = '2024-02'";
  ASSERT_EQ(run(folder, {"--records"}).status, 3);
  const std::vector<std::string> by_records = sorted_rows(store_, findings);
  ASSERT_EQ(run(folder, {"--month", "2024-02", "--report"}).status, 0);
  const std::vector<std::string> by_month = sorted_rows(store_, findings);
  EXPECT_TRUE(std::ranges::any_of(
      by_month, [](const std::string& row) { return row.find("|suspect|") != std::string::npos; }));
  EXPECT_EQ(by_records, by_month);
}

// A finding of the previous month's evening, whose earlier lines the walk never read, is stored
// at its own line in each month the records walk.
TEST_P(StoreRunTest, AFindingOfThePreviousMonthsEveningIsStoredAtItsLine) {
  const RunFolder folder;
  write_exports(folder);
  const std::string stamp = "31/01/2024 20:00";
  const std::string january =
      test::with_cell(read_file(folder.path_of("Quarn_2024-01.txt")), stamp, 1, "99.0");
  write_file(folder.path_of("Quarn_2024-01.txt"), january);
  const std::size_t at = january.find("\n" + stamp);
  ASSERT_NE(at, std::string::npos);
  const auto line =
      std::count(january.begin(), january.begin() + static_cast<long>(at) + 1, '\n') + 1;
  ASSERT_EQ(run(folder, {"--records"}).status, 3);
  EXPECT_EQ(
      sorted_rows(store_,
                  "SELECT file, line, test, flag FROM findings WHERE month = '2024-02' AND "
                  "file = 'Quarn_2024-01.txt'"),
      std::vector<std::string>{"Quarn_2024-01.txt|" + std::to_string(line) + "|range|error|"});
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreRunTest,
                         ::testing::Values(StoreEngine::SQLite, StoreEngine::PostgreSQL),
                         [](const auto& info) { return store_test::engine_name(info.param); });

// A store that cannot be opened: the month's files are written all the same, and the run ends
// with 1 naming the store without its password.
TEST(StoreRun, UnopenableStoreLeavesTheFilesAndFails) {
  const RunFolder folder;
  for (int month = 1; month <= 3; ++month) folder.write_export(2024, month);
  const std::string url = "host=" + folder.folder() + "/none user=wx password=s3cret dbname=wx";
  for (const std::vector<std::string>& run :
       {std::vector<std::string>{"--month", "2024-02", "--report"},
        std::vector<std::string>{"--records"}}) {
    std::vector<std::string> arguments = {"--dir", folder.folder(), "--store", url};
    arguments.insert(arguments.end(), run.begin(), run.end());
    const InProcessResult result = folder.run_with(arguments, kLater);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("tavrolin: host=" + folder.folder() + "/none"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << result.err;
  }
  for (const char* name :
       {"Tavrolin_2024-02.csv", "Tavrolin_2024-02.tidy.csv", "Tavrolin_records.csv"}) {
    EXPECT_TRUE(std::filesystem::exists(folder.path_of(name))) << name;
  }
}

// The store is the option's, else the configuration file's, else TAVROLIN_STORE's.
TEST(StoreRun, StoreChosenByPrecedence) {
  const RunFolder folder;
  for (int month = 1; month <= 3; ++month) folder.write_export(2024, month);
  write_file(folder.path_of("run.toml"), "store = \"sqlite:config.sqlite\"\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string variable;
    const char* made;
  };
  const std::vector<Case> cases = {
      {{"--store"}, "sqlite:variable.sqlite", "Tavrolin.sqlite"},
      {{"--store", "sqlite:option.sqlite"}, "sqlite:variable.sqlite", "option.sqlite"},
      {{"--store=sqlite:option2.sqlite", "--config", folder.path_of("run.toml").string()},
       "sqlite:variable.sqlite",
       "option2.sqlite"},
      {{"--config", folder.path_of("run.toml").string()},
       "sqlite:variable.sqlite",
       "config.sqlite"},
      {{}, "sqlite:variable.sqlite", "variable.sqlite"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--dir", folder.folder(), "--month", "2024-02"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    CapturedConsole console;
    RunInputs inputs{arguments, kLater, folder.path_of("tavrolin").string()};
    inputs.store_variable = c.variable;
    EXPECT_EQ(run(inputs, console), 0) << console.err_text();
    std::vector<std::string> stores = folder.entries();
    std::erase_if(stores, [](const std::string& name) { return !name.ends_with(".sqlite"); });
    EXPECT_EQ(stores, std::vector<std::string>{c.made});
    std::filesystem::remove(folder.path_of(c.made));
  }
}

}  // namespace
}  // namespace tavrolin::test
