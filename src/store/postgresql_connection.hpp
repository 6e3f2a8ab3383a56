#pragma once

// The store on a PostgreSQL server, through libpq: a network's stations write their months to
// one database, each month in one transaction.

#include <memory>
#include <string>

#include "store/connection.hpp"

namespace tavrolin {

// Connects with libpq's connection string, a "postgresql://" URI or "key=value" pairs; a password
// not in it comes from ~/.pgpass, the file PGPASSFILE names, or PGPASSWORD. Throws StoreError.
std::unique_ptr<Connection> connect_postgresql(const std::string& connection_string);

}  // namespace tavrolin
