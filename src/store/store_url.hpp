#pragma once

// Where the store is: "sqlite:PATH" (relative to the folder), "postgresql://..." or a
// "key=value ..." connection string, as libpq reads them; and the one way a text that may hold
// a connection string is shown without its password.

#include <memory>
#include <string>
#include <string_view>

#include "store/connection.hpp"

namespace tavrolin {

enum class StoreEngine { SQLite, PostgreSQL };

struct StoreLocation {
  StoreEngine engine = StoreEngine::SQLite;
  std::string target;  // the file's path, or libpq's connection string as given
};

// Throws StoreError for a text that names neither engine.
StoreLocation parse_store_url(std::string_view url, std::string_view folder);

// `text` with the value of every password in it replaced: "password=..." in a key=value string
// or a URI's query, and "user:...@" in a URI.
std::string without_password(std::string_view text);

// A connection to the store at `location`. Throws StoreError.
std::unique_ptr<Connection> connect(const StoreLocation& location);

}  // namespace tavrolin
