#pragma once

// The store in one SQLite file: written ahead in WAL mode, so that readers never wait for a
// writer, and a writer waits for another one up to a timeout rather than fail at once.

#include <memory>
#include <string>

#include "store/connection.hpp"

namespace tavrolin {

// How long a writer waits for another one to end its transaction.
inline constexpr int kSqliteBusyMilliseconds = 60000;

// Opens (or creates) the database at `path`. Throws StoreError.
std::unique_ptr<Connection> connect_sqlite(const std::string& path);

}  // namespace tavrolin
