#pragma once

// One connection to the store's database, as the store uses it: statements with their values
// bound as parameters ($1, $2, ...), never pasted into the text, and rows read back as text. The
// engines (SQLite, PostgreSQL) implement it; the tests wrap it to make any call fail.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace tavrolin {

// A failure of the store: it could not be opened, read or written. The message names the store
// and never holds a password.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value bound to a parameter: NULL, a whole number, a decimal or a text. A number is bound as
// one, so that an engine that keeps numbers (SQLite) converts no text; a text is a view of bytes
// that outlive the call it is bound for.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string_view>;
// A column's cell of a row being read, as its text (numbers in decimal), or nullopt for NULL:
// valid during the call that gets it.
using SqlCell = std::optional<std::string_view>;
using RowSink = std::function<void(std::span<const SqlCell>)>;

// How a transaction begins: for reading a consistent view of the store, for writing a month, or
// for setting up the schema, which only one connection at a time may do.
enum class Begin { Read, Write, Schema };

class Connection {
 public:
  virtual ~Connection() = default;

  // Runs one statement with `parameters` bound to $1..$n, handing each row it gives to `row`.
  // Throws StoreError.
  virtual void run(std::string_view sql, std::span<const SqlValue> parameters,
                   const RowSink& row) = 0;
  // Runs statements without parameters, one after another (the schema). Throws StoreError.
  virtual void run_script(std::string_view sql) = 0;
  virtual void begin(Begin kind) = 0;
  virtual void commit() = 0;
  // Never throws: a transaction that cannot be rolled back is ended with the connection.
  virtual void rollback() noexcept = 0;
  // Whether the database holds a table of this name. Throws StoreError.
  virtual bool has_table(std::string_view name) = 0;
  // The store as the messages name it, without a password: "sqlite:/srv/wx/Tavrolin.sqlite".
  virtual const std::string& name() const = 0;
};

}  // namespace tavrolin
