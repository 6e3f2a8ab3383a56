#include "store/sqlite_connection.hpp"

#include <sqlite3.h>

#include <map>
#include <vector>

namespace tavrolin {

namespace {

class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) : name_("sqlite:" + path) {
    const int opened =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
      // The handle is made even when the open fails, for its message.
      const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
      sqlite3_close(db_);
      throw StoreError(name_ + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kSqliteBusyMilliseconds);
    run_script("PRAGMA journal_mode = WAL");
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection() override {
    for (const auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }

  void run(std::string_view sql, std::span<const SqlValue> parameters,
           const RowSink& row) override {
    sqlite3_stmt* const statement = prepared(sql);
    // Left reset and unbound whatever happens, for its next use.
    struct Reset {
      sqlite3_stmt* statement;
      ~Reset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
      }
    } reset{statement};
    bind(statement, parameters);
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
    const SqlValue parameters[] = {std::string(name)};
    run("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = $1", parameters,
        [&](std::span<const SqlCell>) { found = true; });
    return found;
  }

  const std::string& name() const override { return name_; }

 private:
  [[noreturn]] void fail() const { throw StoreError(name_ + ": " + sqlite3_errmsg(db_)); }

  // Each statement is prepared once for the connection: a month writes thousands of rows
  // through a few statements.
  sqlite3_stmt* prepared(std::string_view sql) {
    const auto found = statements_.find(sql);
    if (found != statements_.end()) return found->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK) {
      fail();
    }
    statements_.emplace(std::string(sql), statement);
    return statement;
  }

  // The parameters are named $1, $2, ... as PostgreSQL numbers them; SQLite numbers a named
  // parameter by its first place in the text, so each is looked up by its name.
  void bind(sqlite3_stmt* statement, std::span<const SqlValue> parameters) const {
    for (std::size_t p = 0; p < parameters.size(); ++p) {
      const std::string parameter_name = "$" + std::to_string(p + 1);
      const int index = sqlite3_bind_parameter_index(statement, parameter_name.c_str());
      if (index == 0) throw StoreError(name_ + ": no parameter " + parameter_name);
      const SqlValue& value = parameters[p];
      const int bound = value ? sqlite3_bind_text(statement, index, value->data(),
                                                  static_cast<int>(value->size()), SQLITE_STATIC)
                              : sqlite3_bind_null(statement, index);
      if (bound != SQLITE_OK) fail();
    }
  }

  std::string name_;
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

}  // namespace

std::unique_ptr<Connection> connect_sqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path);
}

}  // namespace tavrolin
