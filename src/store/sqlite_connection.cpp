#include "store/sqlite_connection.hpp"

#include <sqlite3.h>

#include <map>
#include <vector>

namespace tavrolin {

namespace {

class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) : name_("sqlite:" + path) {
    // Without SQLite's own locking of each call: a Connection is used by one thread at a time.
    const int opened =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
      // The handle is made even when the open fails, for its message.
      const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
      sqlite3_close(db_);
      throw StoreError(name_ + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kSqliteBusyMilliseconds);
    // Pages of 16 KiB rather than 4, set before the file is first written: a month's rows take
    // a quarter of the pages to be written and synced, the month's packed days a quarter of the
    // pages to be read. A file made with other pages keeps them.
    run_script("PRAGMA page_size = 16384");
    run_script("PRAGMA journal_mode = WAL");
    // In WAL mode a commit that the power takes away is lost whole, never half: the month is
    // walked and stored again by the next run, its exports' identity not being there.
    run_script("PRAGMA synchronous = NORMAL");
    // The log copied into the database once it holds 4 MiB rather than SQLite's 16: the last
    // connection's close copies and syncs what is left, at the end of a run that walked many
    // months, when nothing else is done beside it (a run that filled a store waited 0.1 s for
    // it); the writer's checkpoints before, each a quarter as long, go on while the months are
    // walked.
    run_script("PRAGMA wal_autocheckpoint = 256");
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection() override {
    for (const auto& [sql, statement] : statements_) sqlite3_finalize(statement.statement);
    sqlite3_close(db_);
  }

  void run(std::string_view sql, std::span<const SqlValue> parameters,
           const RowSink& row) override {
    const Prepared& ready = prepared(sql);
    sqlite3_stmt* const statement = ready.statement;
    // Left reset and unbound whatever happens, for its next use.
    struct Reset {
      sqlite3_stmt* statement;
      ~Reset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
      }
    } reset{statement};
    bind(ready, parameters);
    std::vector<SqlCell> cells;
    for (;;) {
      const int stepped = sqlite3_step(statement);
      if (stepped == SQLITE_DONE) return;
      if (stepped != SQLITE_ROW) fail();
      cells.clear();
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        if (text == nullptr) {
          cells.emplace_back(std::nullopt);
        } else {
          cells.emplace_back(
              std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
        }
      }
      if (row) row(cells);
    }
  }

  void run_script(std::string_view sql) override {
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail();
  }

  // A writer takes the write lock at its start, so that two writers never both read and then
  // find that one of them cannot write.
  void begin(Begin kind) override { run_script(kind == Begin::Read ? "BEGIN" : "BEGIN IMMEDIATE"); }
  void commit() override { run_script("COMMIT"); }
  void rollback() noexcept override {
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  bool has_table(std::string_view name) override {
    bool found = false;
    const SqlValue parameters[] = {name};
    run("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = $1", parameters,
        [&](std::span<const SqlCell>) { found = true; });
    return found;
  }

  const std::string& name() const override { return name_; }

 private:
  [[noreturn]] void fail() const { throw StoreError(name_ + ": " + sqlite3_errmsg(db_)); }

  // An INSERT as "INSERT OR FAIL": an INSERT of many rows that fails leaves those it inserted,
  // rather than keeping a journal of its own to undo them, which costs a temporary file for
  // each; the store runs every statement in a transaction that it rolls back whole when one
  // fails.
  static std::string without_statement_undo(std::string_view sql) {
    constexpr std::string_view kInsert = "INSERT INTO ";
    if (!sql.starts_with(kInsert)) return std::string(sql);
    return "INSERT OR FAIL INTO " + std::string(sql.substr(kInsert.size()));
  }

  // A statement prepared once for the connection, with the index of each of its parameters
  // $1, $2, ...: a month writes thousands of rows through a few statements.
  struct Prepared {
    sqlite3_stmt* statement = nullptr;
    std::vector<int> index;  // of $n at [n - 1]; 0 for one the text does not hold
  };

  const Prepared& prepared(std::string_view sql) {
    const auto found = statements_.find(sql);
    if (found != statements_.end()) return found->second;
    Prepared ready;
    const std::string text = without_statement_undo(sql);
    if (sqlite3_prepare_v3(db_, text.data(), static_cast<int>(text.size()),
                           SQLITE_PREPARE_PERSISTENT, &ready.statement, nullptr) != SQLITE_OK) {
      fail();
    }
    // SQLite numbers a named parameter by its first place in the text, so each is looked up by
    // its name, as PostgreSQL numbers them.
    for (int n = 1; n <= sqlite3_bind_parameter_count(ready.statement); ++n) {
      const std::string name = "$" + std::to_string(n);
      ready.index.push_back(sqlite3_bind_parameter_index(ready.statement, name.c_str()));
    }
    return statements_.emplace(std::string(sql), std::move(ready)).first->second;
  }

  void bind(const Prepared& ready, std::span<const SqlValue> parameters) const {
    sqlite3_stmt* const statement = ready.statement;
    for (std::size_t p = 0; p < parameters.size(); ++p) {
      const int index = p < ready.index.size() ? ready.index[p] : 0;
      if (index == 0) throw StoreError(name_ + ": no parameter $" + std::to_string(p + 1));
      if (bind_value(statement, index, parameters[p]) != SQLITE_OK) fail();
    }
  }

  static int bind_value(sqlite3_stmt* statement, int index, const SqlValue& value) {
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
      return sqlite3_bind_int64(statement, index, *whole);
    }
    if (const auto* decimal = std::get_if<double>(&value)) {
      return sqlite3_bind_double(statement, index, *decimal);
    }
    if (const auto* text = std::get_if<std::string_view>(&value)) {
      return sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                               SQLITE_STATIC);
    }
    return sqlite3_bind_null(statement, index);
  }

  std::string name_;
  sqlite3* db_ = nullptr;
  std::map<std::string, Prepared, std::less<>> statements_;
};

}  // namespace

std::unique_ptr<Connection> connect_sqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path);
}

}  // namespace tavrolin
