#pragma once

// The store's tables as doc/schema.sql defines them, built into the program from that one file.

#include <string_view>

namespace tavrolin {

// The statements that make the tables of an empty store and record its version.
extern const std::string_view kSchemaText;
// The version the schema records, which this program reads and writes alone.
extern const int kSchemaVersion;

}  // namespace tavrolin
