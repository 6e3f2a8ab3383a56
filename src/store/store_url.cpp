#include "store/store_url.hpp"

#include "store/postgresql_connection.hpp"
#include "store/sqlite_connection.hpp"

namespace tavrolin {

namespace {

constexpr std::string_view kHidden = "(hidden)";

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// "scheme://user:secret@host/..." as "scheme://user:(hidden)@host/...", at every "://".
void hide_uri_passwords(std::string& text) {
  for (std::size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
    const std::size_t start = at + 3;
    std::size_t end = start;
    while (end < text.size() && !is_space(text[end]) && text[end] != '/' && text[end] != '?' &&
           text[end] != '#' && text[end] != '"' && text[end] != '\'') {
      ++end;
    }
    const std::size_t user_end = text.rfind('@', end == 0 ? 0 : end - 1);
    if (user_end == std::string::npos || user_end < start) continue;
    const std::size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon > user_end) continue;
    text.replace(colon + 1, user_end - colon - 1, kHidden);
  }
}

std::size_t after_spaces(const std::string& text, std::size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return at;
}

// Where a password's value that starts at `value` ends. In a URI's query it ends at the next '&';
// among key=value pairs only at a space, or at its closing quote when quoted.
std::size_t value_end(const std::string& text, std::size_t value, bool in_query) {
  std::size_t end = value;
  if (!in_query && end < text.size() && text[end] == '\'') {
    for (++end; end < text.size() && text[end] != '\''; ++end) {
      if (text[end] == '\\') ++end;
    }
    return std::min(end + 1, text.size());
  }
  while (end < text.size() && !is_space(text[end]) && !(in_query && text[end] == '&')) ++end;
  return end;
}

// "password = secret" of a key=value string, or "password=secret" of a URI's query, with the
// value replaced.
void hide_keyword_passwords(std::string& text) {
  constexpr std::string_view kKey = "password";
  for (std::size_t at = text.find(kKey); at != std::string::npos;
       at = text.find(kKey, at + kKey.size())) {
    const char before = at == 0 ? ' ' : text[at - 1];
    const bool in_query = before == '?' || before == '&';
    if (!in_query && !is_space(before)) continue;
    std::size_t value = after_spaces(text, at + kKey.size());
    if (value >= text.size() || text[value] != '=') continue;
    value = after_spaces(text, value + 1);
    text.replace(value, value_end(text, value, in_query) - value, kHidden);
  }
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string without_password(std::string_view text) {
  std::string shown(text);
  hide_uri_passwords(shown);
  hide_keyword_passwords(shown);
  return shown;
}

StoreLocation parse_store_url(std::string_view url, std::string_view folder) {
  constexpr std::string_view kSqlite = "sqlite:";
  if (starts_with(url, kSqlite)) {
    const std::string_view path = url.substr(kSqlite.size());
    if (path.empty()) throw StoreError("sqlite: names no file (sqlite:PATH)");
    if (path.front() == '/' || folder.empty()) return {StoreEngine::SQLite, std::string(path)};
    std::string in_folder(folder);
    if (in_folder.back() != '/') in_folder += '/';
    return {StoreEngine::SQLite, in_folder.append(path)};
  }
  if (starts_with(url, "postgresql://") || starts_with(url, "postgres://") ||
      url.find('=') != std::string_view::npos) {
    return {StoreEngine::PostgreSQL, std::string(url)};
  }
  throw StoreError(without_password(url) +
                   ": not a store (sqlite:PATH, postgresql://... or key=value ...)");
}

std::unique_ptr<Connection> connect(const StoreLocation& location) {
  if (location.engine == StoreEngine::SQLite) return connect_sqlite(location.target);
  return connect_postgresql(location.target);
}

}  // namespace tavrolin
