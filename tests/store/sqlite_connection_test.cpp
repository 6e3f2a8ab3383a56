#include "store/sqlite_connection.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

// The first cell of the first row `sql` gives, as text.
std::string first_cell(Connection& connection, std::string_view sql) {
  std::string cell = "(no row)";
  connection.run(sql, {}, [&](std::span<const SqlCell> cells) {
    if (cell == "(no row)") cell = cells[0].value_or("NULL");
  });
  return cell;
}

// Commits that fill the log many times over the size at which it is copied, a reader's connection
// open meanwhile: every row is in the database once the writer closes, the log copied into it and
// gone, and a second writer after it finds the file whole.
TEST(SqliteConnection, ALogFilledManyTimesIsCopiedWhole) {
  const test::TempDir folder;
  const std::string path = (folder / "wx.sqlite").string();
  constexpr int kCommits = 60;
  const std::string row_text(256 * 1024, 'x');  // 60 commits of 256 KiB: about 4 copies' worth
  for (int pass = 0; pass < 2; ++pass) {
    const std::unique_ptr<Connection> writer = connect_sqlite(path);
    const std::unique_ptr<Connection> reader = connect_sqlite(path);
    writer->run_script("CREATE TABLE IF NOT EXISTS t (pass INTEGER, n INTEGER, text TEXT)");
    for (int n = 0; n < kCommits; ++n) {
      writer->begin(Begin::Write);
      const std::array<SqlValue, 3> row = {std::int64_t{pass}, std::int64_t{n},
                                           std::string_view(row_text)};
      writer->run("INSERT INTO t (pass, n, text) VALUES ($1, $2, $3)", row, nullptr);
      writer->commit();
      if (n % 10 == 0) {
        reader->begin(Begin::Read);
        EXPECT_EQ(first_cell(*reader, "SELECT count(*) FROM t"),
                  std::to_string(pass * kCommits + n + 1));
        reader->commit();
      }
    }
  }
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  EXPECT_GT(std::filesystem::file_size(path), 2 * kCommits * row_text.size());
  const std::unique_ptr<Connection> after = connect_sqlite(path);
  EXPECT_EQ(first_cell(*after, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(first_cell(*after, "SELECT count(*) FROM t WHERE length(text) = 262144"),
            std::to_string(2 * kCommits));
  EXPECT_EQ(first_cell(*after, "SELECT sum(n) FROM t"), std::to_string(kCommits * (kCommits - 1)));
}

}  // namespace
}  // namespace tavrolin
