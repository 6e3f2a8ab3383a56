/*
 * Checks how a store URL splits into an engine and a target, how passwords are blotted out of
 * texts, and what the connect functions report when they fail. The first two tests run tables of
 * cases through parse_store_url and without_password. The other two make connect_postgresql and
 * connect_sqlite fail and read the message of the StoreError, which is where the masking and the
 * naming of the store reach a user.
 */
#include "store/store_url.hpp"

#include <gtest/gtest.h>

#include "store/postgresql_connection.hpp"
#include "store/sqlite_connection.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

// A relative SQLite path is joined to the folder given as second argument, an absolute one stays
// as it is, and PostgreSQL strings, URL or key=value, pass through whole.
TEST(StoreUrl, NamesTheEngineAndTheTarget) {
  const struct {
    std::string_view url;
    StoreEngine engine;
    std::string_view target;
  } cases[] = {
      {"sqlite:Tavrolin.sqlite", StoreEngine::SQLite, "/srv/wx/Tavrolin.sqlite"},
      {"sqlite:archive/wx.db", StoreEngine::SQLite, "/srv/wx/archive/wx.db"},
      {"sqlite:/var/lib/wx.db", StoreEngine::SQLite, "/var/lib/wx.db"},
      {"postgresql://wx@db.example/wx", StoreEngine::PostgreSQL, "postgresql://wx@db.example/wx"},
      {"postgres://db/wx", StoreEngine::PostgreSQL, "postgres://db/wx"},
      {"host=db dbname=wx", StoreEngine::PostgreSQL, "host=db dbname=wx"},
  };
  for (const auto& c : cases) {
    const StoreLocation location = parse_store_url(c.url, "/srv/wx");
    EXPECT_EQ(location.engine, c.engine) << c.url;
    EXPECT_EQ(location.target, c.target) << c.url;
  }
  // A bare file name is refused as well: a SQLite store needs its "sqlite:" prefix.
  for (const std::string_view bad : {"sqlite:", "mysql://db/wx", "Tavrolin.sqlite", ""}) {
    EXPECT_THROW(parse_store_url(bad, "/srv/wx"), StoreError) << bad;
  }
}

// In a URL the password runs to the last @ before the host, so "s3:cr@t" goes whole; a quoted
// value runs past its escaped quote. The word password without an equals sign after it is left
// alone.
TEST(StoreUrl, PasswordsAreTakenOut) {
  const struct {
    std::string_view text, shown;
  } cases[] = {
      {"postgresql://wx:s3cret@db/wx", "postgresql://wx:(hidden)@db/wx"},
      {"postgresql://wx:s3:cr@t@db:5433/wx?sslmode=require",
       "postgresql://wx:(hidden)@db:5433/wx?sslmode=require"},
      {"postgresql://db/wx?user=wx&password=s3cret&sslmode=require",
       "postgresql://db/wx?user=wx&password=(hidden)&sslmode=require"},
      {"host=db password=s3cr&t user=wx", "host=db password=(hidden) user=wx"},
      {"host=db password = 's3 \\' cret' user=wx", "host=db password = (hidden) user=wx"},
      {"password=s3cret", "password=(hidden)"},
      {"connection to db failed: password authentication failed for user \"wx\"",
       "connection to db failed: password authentication failed for user \"wx\""},
      {"postgresql://wx@db/wx", "postgresql://wx@db/wx"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_password(c.text), c.shown) << c.text;
}

// A server that cannot be reached is named in the error without the password given for it.
TEST(StoreUrl, ConnectionFailureKeepsThePasswordOut) {
  const test::TempDir folder;
  // libpq takes a host that begins with a slash, %2F once decoded, as a socket directory, so both
  // attempts fail without any network.
  for (const std::string& url :
       {"host=" + folder.path().string() + " port=1 user=wx password=s3cret",
        std::string("postgresql://wx:s3cret@%2Fnowhere%2Fat%2Fall:1/wx")}) {
    try {
      connect_postgresql(url);
      ADD_FAILURE() << url;
    } catch (const StoreError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
      // Shows that the message does quote the connection string; without this, a message leaving
      // it out would pass the check above.
      EXPECT_NE(message.find("(hidden)"), std::string::npos) << message;
    }
  }
}

TEST(StoreUrl, AFileThatIsNoDatabaseIsNamed) {
  const test::TempDir folder;
  for (const std::string& path :
       {folder.path().string(), (folder / "no/such/folder/wx.db").string()}) {
    try {
      connect_sqlite(path);
      ADD_FAILURE() << path;
    } catch (const StoreError& error) {
      // rfind with position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(std::string(error.what()).rfind("sqlite:" + path + ": ", 0), 0U) << error.what();
    }
  }
}

}  // namespace
}  // namespace tavrolin
