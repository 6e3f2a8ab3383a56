#include "store/postgresql_connection.hpp"

#include <libpq-fe.h>

#include <array>
#include <charconv>
#include <memory>
#include <vector>

#include "store/store_url.hpp"

namespace tavrolin {

namespace {

// The lock that one connection at a time holds while it sets up the schema: two runs on a new
// database would otherwise both create the tables.
constexpr std::string_view kSchemaLock = "SELECT pg_advisory_xact_lock(7461767230)";

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// libpq's messages end with a line end, and may quote the connection string.
std::string message_of(const char* text) {
  std::string message = without_password(text != nullptr ? text : "");
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

// A value as the server reads it in a statement's parameter: a decimal in the shortest text that
// reads back as the same double.
std::string text_of(const SqlValue& value) {
  if (const auto* whole = std::get_if<std::int64_t>(&value)) return std::to_string(*whole);
  if (const auto* decimal = std::get_if<double>(&value)) {
    std::array<char, 32> text{};
    return {text.data(), std::to_chars(text.data(), text.data() + text.size(), *decimal).ptr};
  }
  return std::string(std::get<std::string_view>(value));
}

class PostgresqlConnection : public Connection {
 public:
  explicit PostgresqlConnection(const std::string& connection_string)
      : name_(without_password(connection_string)), db_(PQconnectdb(connection_string.c_str())) {
    if (db_ == nullptr) throw StoreError(name_ + ": out of memory");
    if (PQstatus(db_) != CONNECTION_OK) {
      const std::string message = message_of(PQerrorMessage(db_));
      PQfinish(db_);
      throw StoreError(name_ + ": " + message);
    }
    // The server's notices ("relation already exists, skipping") are no concern of the run's.
    PQsetNoticeProcessor(
        db_, [](void*, const char*) {}, nullptr);
    if (PQsetClientEncoding(db_, "UTF8") != 0) fail();
  }
  PostgresqlConnection(const PostgresqlConnection&) = delete;
  PostgresqlConnection& operator=(const PostgresqlConnection&) = delete;
  ~PostgresqlConnection() override { PQfinish(db_); }

  void run(std::string_view sql, std::span<const SqlValue> parameters,
           const RowSink& row) override {
    // libpq takes each value as a text ended by NUL.
    std::vector<std::string> texts(parameters.size());
    std::vector<const char*> values(parameters.size(), nullptr);
    for (std::size_t p = 0; p < parameters.size(); ++p) {
      if (std::holds_alternative<std::monostate>(parameters[p])) continue;
      texts[p] = text_of(parameters[p]);
      values[p] = texts[p].c_str();
    }
    const std::string text(sql);
    const Result result(PQexecParams(db_, text.c_str(), static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0));
    check(result.get());
    const int rows = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    std::vector<SqlCell> cells;
    for (int r = 0; r < rows && row; ++r) {
      cells.clear();
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result.get(), r, c) != 0) {
          cells.emplace_back(std::nullopt);
        } else {
          cells.emplace_back(
              std::string_view(PQgetvalue(result.get(), r, c),
                               static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
        }
      }
      row(cells);
    }
  }

  void run_script(std::string_view sql) override {
    const std::string text(sql);
    const Result result(PQexec(db_, text.c_str()));
    check(result.get());
  }

  // A read sees one state of the store across its statements.
  void begin(Begin kind) override {
    switch (kind) {
      case Begin::Read:
        run_script("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        return;
      case Begin::Write:
        run_script("BEGIN");
        return;
      case Begin::Schema:
        run_script("BEGIN");
        run_script(kSchemaLock);
        return;
    }
  }
  void commit() override { run_script("COMMIT"); }
  void rollback() noexcept override {
    if (PQtransactionStatus(db_) == PQTRANS_IDLE) return;
    PQclear(PQexec(db_, "ROLLBACK"));
  }

  bool has_table(std::string_view name) override {
    bool found = false;
    const SqlValue parameters[] = {name};
    run("SELECT to_regclass($1) IS NOT NULL", parameters,
        [&](std::span<const SqlCell> cells) { found = cells[0] == "t"; });
    return found;
  }

  const std::string& name() const override { return name_; }

 private:
  [[noreturn]] void fail() const {
    throw StoreError(name_ + ": " + message_of(PQerrorMessage(db_)));
  }

  void check(const PGresult* result) const {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    if (result == nullptr) fail();
    throw StoreError(name_ + ": " + message_of(PQresultErrorMessage(result)));
  }

  std::string name_;
  PGconn* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Connection> connect_postgresql(const std::string& connection_string) {
  return std::make_unique<PostgresqlConnection>(connection_string);
}

}  // namespace tavrolin
