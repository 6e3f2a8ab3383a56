/*
 * Stores months of station data through a Connection to SQLite or PostgreSQL and reads them back,
 * with each operation run inside one transaction. A write puts the month's row in month_verdicts
 * first, compares the days already held, then replaces the month's rows in the other tables. The
 * daily values go out twice, as rows of days and as one packed text in month_days, and reading a
 * month rebuilds its days from the packed text alone. Writer and reader therefore share an
 * unwritten format: the walk over stations and quantities, and the order of fields within a value,
 * have to agree on both sides. Bound values are mostly views, so the texts behind them must live
 * until the statements using them have run.
 */
#include "store/store.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <deque>
#include <iterator>
#include <map>
#include <utility>

#include "base/integer.hpp"
#include "base/path.hpp"
#include "report/utf8.hpp"
#include "store/schema.hpp"
#include "store/store_url.hpp"

namespace tavrolin {

namespace {

// In the order of MonthEnd.
constexpr std::array<std::string_view, 6> kVerdictNames = {
    "complete", "without_previous", "cut_short", "next_lacking", "not_opened", "bad_export"};
// Indexed by the numeric value of OpenStatus when a month is written and searched by opened_of
// when it is read, so the order here must follow the enum. Changing a name makes the rows already
// stored with it unreadable.
constexpr std::array<std::string_view, 3> kOpenedNames = {"found", "not_found", "other"};

// The tables that hold a month's rows, all replaced when it is written.
constexpr std::array kMonthTables = {"stations",   "exports", "days",
                                     "month_days", "months",  "findings"};

// Runs `work` in a transaction of `kind`, committed when it returns and rolled back when it
// throws, so that a failure at any call leaves the store as it was.
template <typename Work>
auto in_transaction(Connection& connection, Begin kind, const Work& work) {
  // Stands outside the try, so a begin that throws goes straight to the caller and no rollback is
  // attempted for a transaction that did not start.
  connection.begin(kind);
  try {
    // The result is held while the commit runs, so the caller gets it only once the commit has
    // succeeded. This also means that `work` must return a value; callers with nothing to give
    // back return 0.
    auto result = work();
    connection.commit();
    // A commit that throws is inside the try as well, and so ends in the rollback below like a
    // failure of the work itself.
    return result;
  } catch (...) {
    connection.rollback();
    throw;
  }
}

// ---- Values as they are bound ----

// A text as both engines hold it: UTF-8 (see as_utf8), and no NUL, which PostgreSQL refuses.
std::string stored_text(std::string_view bytes) {
  std::string text = as_utf8(bytes);
  // The search resumes at the replacement just written, whose three bytes are not NUL, so the loop
  // moves on to the next one and ends. A three-byte text with one NUL in the middle comes out five
  // bytes long.
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at)) {
    text.replace(at, 1, "\xEF\xBF\xBD");
  }
  return text;
}

// A text that stored_text leaves as it is, without making it again: ASCII without NUL, as the
// program's own texts (values, times, instants) always are.
bool plain_ascii(std::string_view text) {
  // The cast matters where char is signed: bytes from 0x80 up would compare as negative and pass
  // for ASCII. An empty text counts as plain.
  return std::ranges::all_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte != 0 && byte < 0x80;
  });
}

// NULL for what no column holds.
SqlValue decimal(double value) {
  // from_chars also reads texts such as "inf" and "nan", so a non-finite value can arrive from
  // number_of as well as from a computed figure.
  if (!std::isfinite(value)) return std::monostate{};
  return value;
}

// No value and a non-finite value both end as NULL, and decimal_of reads either back as no value.
SqlValue optional_decimal(const std::optional<double>& value) {
  return value ? decimal(*value) : SqlValue();
}

// A value's decimal text bound as the number it reads as, for its column of numbers; NULL for
// none, and a text that reads as no number as it is.
SqlValue number_of(std::string_view text) {
  if (text.empty()) return std::monostate{};
  double value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be consumed: "12.5" is bound as the number 12.5, while "12.5x" stops
  // early and "1e999" is out of range, so both are bound as the text they are. That text is a
  // view, and the caller must keep it alive until the row is inserted.
  if (error == std::errc() && stop == text.data() + text.size()) return decimal(value);
  return text;
}

// Flag::None is stored as NULL, which flag_of turns back into Flag::None.
SqlValue flag_or_null(Flag flag) {
  if (flag == Flag::None) return std::monostate{};
  return flag_name(flag);
}

// The test is bound only when there is a flag, since test_of gives a placeholder for NULL and the
// value of `test` on an unflagged reading would not survive the trip.
SqlValue test_or_null(Flag flag, QcTest test) {
  if (flag == Flag::None) return std::monostate{};
  return test_name(test);
}

// The texts made for a write (those stored_text changed, dates, instants), kept until it ends
// so that its values may view them: a deque, whose texts stay where they are as it grows.
class KeptTexts {
 public:
  // The returned view points into the deque's own string. In a vector, growth would move the
  // strings, and a short one that holds its bytes inside the object would leave its view dangling.
  std::string_view keep(std::string text) { return texts_.emplace_back(std::move(text)); }
  // `bytes` as it is stored, made again only when it is not plain ASCII.
  std::string_view stored(std::string_view bytes) {
    // For plain ASCII the result views the caller's own bytes, not a copy, so a temporary string
    // must go through keep first, as the dates and instants of a month do.
    return plain_ascii(bytes) ? bytes : keep(stored_text(bytes));
  }
  SqlValue text(std::string_view bytes) { return stored(bytes); }
  SqlValue text_or_null(std::string_view bytes) {
    // An empty text becomes NULL, and text_of reads NULL as an empty text, so the value comes back
    // unchanged.
    if (bytes.empty()) return std::monostate{};
    return stored(bytes);
  }

 private:
  std::deque<std::string> texts_;
};

// ---- Values as they are read ----

// The helpers name the store as its messages do (Connection::name).
[[noreturn]] void unreadable(std::string_view store, std::string_view what, const SqlCell& cell) {
  // A NULL cell is shown as the word NULL, so in the message it looks the same as a cell holding
  // that text.
  throw StoreError(std::string(store) + ": unreadable " + std::string(what) + " \"" +
                   std::string(cell.value_or("NULL")) + "\"");
}

// Reads the entire cell as a signed 64-bit number. NULL, an empty text, trailing characters and a
// number out of range all fall through to the same StoreError.
std::int64_t whole_of(std::string_view store, const SqlCell& cell) {
  std::int64_t value = 0;
  if (cell) {
    const char* const end = cell->data() + cell->size();
    const auto [stop, error] = std::from_chars(cell->data(), end, value);
    if (error == std::errc() && stop == end) return value;
  }
  unreadable(store, "number", cell);
}

int int_of(std::string_view store, const SqlCell& cell) {
  const std::int64_t value = whole_of(store, cell);
  // Checked before the cast, which would otherwise silently wrap a larger number into some other
  // int.
  if (value < INT32_MIN || value > INT32_MAX) unreadable(store, "number", cell);
  return static_cast<int>(value);
}

std::optional<double> decimal_of(std::string_view store, const SqlCell& cell) {
  // NULL is a valid answer here, unlike in whole_of, because the columns read this way are
  // optional. A text that is present still has to be a number to its last byte.
  if (!cell) return std::nullopt;
  double value = 0;
  const char* const end = cell->data() + cell->size();
  const auto [stop, error] = std::from_chars(cell->data(), end, value);
  if (error != std::errc() || stop != end) unreadable(store, "number", cell);
  return value;
}

std::string text_of(const SqlCell& cell) {
  return cell ? std::string(*cell) : std::string();
}

YearMonth month_of(std::string_view store, const SqlCell& cell) {
  const std::string_view text = cell.value_or("");
  // "2024-03" gives year 2024 and month 3. "2024-3" fails on its length and "2024-13" on the
  // month's range, and both are reported with the whole cell; a part that is no number is reported
  // by int_of with that part alone.
  if (text.size() == 7 && text[4] == '-') {
    const int year = int_of(store, text.substr(0, 4));
    const int month = int_of(store, text.substr(5, 2));
    if (month >= 1 && month <= 12) return {year, month};
  }
  unreadable(store, "month", cell);
}

MonthEnd verdict_of(std::string_view store, const SqlCell& cell) {
  for (std::size_t v = 0; v < kVerdictNames.size(); ++v) {
    // A NULL cell equals none of the names, so it ends as unreadable like an unknown name. The
    // position of the match is the enum's value, the reverse of verdict_name.
    if (cell == kVerdictNames[v]) return static_cast<MonthEnd>(v);
  }
  unreadable(store, "verdict", cell);
}

OpenStatus opened_of(std::string_view store, const SqlCell& cell) {
  for (std::size_t o = 0; o < kOpenedNames.size(); ++o) {
    // The position of the match becomes the OpenStatus, the reverse of the lookup in
    // MonthWriter::write.
    if (cell == kOpenedNames[o]) return static_cast<OpenStatus>(o);
  }
  unreadable(store, "opening", cell);
}

StationKind kind_of(std::string_view store, const SqlCell& cell) {
  const std::optional<StationKind> kind = station_kind(cell.value_or(""));
  // The kind found must give back exactly the stored text, so any other spelling that station_kind
  // might take is refused. The comparison is with the cell itself, so NULL is refused too,
  // although it was looked up as an empty text.
  if (!kind || kind_text(*kind) != cell) unreadable(store, "kind", cell);
  return *kind;
}

Flag flag_of(std::string_view store, const SqlCell& cell) {
  if (!cell) return Flag::None;
  // Flag::None is not tried, as it is written as NULL and not by name; a cell holding any text but
  // these two names is unreadable.
  for (const Flag flag : {Flag::Suspect, Flag::Error}) {
    if (*cell == flag_name(flag)) return flag;
  }
  unreadable(store, "flag", cell);
}

QcTest test_of(std::string_view store, const SqlCell& cell) {
  // Range here is a filler for a value without a flag and says nothing of which test was run; look
  // at the flag before using the test.
  if (!cell) return QcTest::Range;
  const std::optional<QcTest> test = test_named(*cell);
  if (!test) unreadable(store, "test", cell);
  return *test;
}

// ---- The rows of a month ----

// A table a month's rows are inserted into, with its columns in the order of the rows' values.
struct TableColumns {
  std::string_view table;
  std::string_view columns;
  std::size_t width;
};

// In each of these tables the width must equal the number of columns named, since it sizes the row
// arrays and sets the count of parameters per row. A new column needs its name, the width and the
// value at the same place in the row.
constexpr TableColumns kStations = {
    "stations",
    "month, position, name, station, kind, column_index, site_name, latitude, longitude, "
    "elevation, wmo_index",
    11};
constexpr TableColumns kDays = {
    "days",
    "month, day, position, station, kind, date, quantity, value, value_text, logged_value, time, "
    "instant, hours_covered, left_out, qc, qc_test, record",
    17};
constexpr TableColumns kMonthDays = {"month_days", "month, packed", 2};
constexpr TableColumns kMonths = {
    "months",
    "month, position, station, kind, figure, value, date, time, missing_days, valid, qc, verdict",
    12};
constexpr TableColumns kFindings = {
    "findings",
    "month, seq, file, line, instant, position, station, quantity, value, test, limit_value, flag",
    12};
constexpr TableColumns kExports = {
    "exports", "month, file, size, modified_ns, sha256, first_record, last_record, read_at", 8};

// The most parameters one statement binds: what SQLite allows at the least, far below
// PostgreSQL's limit. A month's rows go in statements of as many rows as fit, which costs a
// fraction of a statement for each row.
constexpr std::size_t kMostParameters = 999;

// "INSERT INTO table (columns) VALUES ($1, ..., $w), ($w+1, ...), ..." for `rows` rows.
std::string insert_statement(const TableColumns& table, std::size_t rows) {
  std::string sql =
      "INSERT INTO " + std::string(table.table) + " (" + std::string(table.columns) + ") VALUES ";
  std::size_t parameter = 0;
  // Parameters are numbered on through the rows, not afresh in each: two rows of a table of two
  // columns give "($1, $2), ($3, $4)". This matches the flat list of values that TableInsert
  // binds.
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r == 0 ? "(" : ", (";
    for (std::size_t c = 0; c < table.width; ++c) {
      if (c > 0) sql += ", ";
      sql += '$' + std::to_string(++parameter);
    }
    sql += ')';
  }
  return sql;
}

// The rows of one table as they are made, inserted in statements of as many rows as fit and
// the rest one by one at the end: two statements for each table, which the engine prepares
// once. A row's values are views, of the month or of the write's kept texts.
class TableInsert {
 public:
  TableInsert(Connection& connection, const TableColumns& table)
      : connection_(connection),
        table_(table),
        per_statement_(std::max<std::size_t>(kMostParameters / table.width, 1)) {
    // Room for one full statement is taken at once, so adding rows does not reallocate. For days,
    // 17 columns wide, 999 / 17 gives 58 rows, or 986 parameters.
    values_.reserve(per_statement_ * table.width);
  }
  TableInsert(const TableInsert&) = delete;
  TableInsert& operator=(const TableInsert&) = delete;
  // Whatever has not been inserted when a row failed is left: the transaction goes whole.
  ~TableInsert() = default;

  // Appends a row and runs the statement as soon as a full batch is there. The row must hold
  // exactly the table's width of values, or this and the later rows would shift against their
  // columns. What its values view must last until the batch is run, not just until this returns.
  void add(std::span<const SqlValue> row) {
    values_.insert(values_.end(), row.begin(), row.end());
    if (values_.size() < per_statement_ * table_.width) return;
    // The long statement is made at the first full batch, so a table with few rows goes without
    // it.
    if (many_.empty()) many_ = insert_statement(table_, per_statement_);
    connection_.run(many_, values_, nullptr);
    values_.clear();
  }

  // Must be called after the last add, because the destructor inserts nothing and the rows still
  // waiting would be lost without an error. With 120 rows of days, two statements take 58 each and
  // the last 4 go one by one here.
  void finish() {
    if (values_.empty()) return;
    const std::string one = insert_statement(table_, 1);
    const std::span<const SqlValue> values = values_;
    for (std::size_t at = 0; at < values.size(); at += table_.width) {
      connection_.run(one, values.subspan(at, table_.width), nullptr);
    }
    values_.clear();
  }

 private:
  Connection& connection_;
  // Held by reference, so the description must outlive the insert; those used here are constants
  // of the file.
  const TableColumns& table_;
  std::size_t per_statement_;
  std::string many_;
  std::vector<SqlValue> values_;  // of the rows not inserted yet
};

// A month's days packed in one text (see month_days in the schema): each field its length,
// ':' and its bytes.
class PackedDays {
 public:
  // "12.5" is packed as "4:12.5" and an empty text as "0:". The length counts bytes, so the bytes
  // themselves may hold ':' or digits without any escaping.
  void field(std::string_view bytes) {
    std::array<char, 24> length{};
    packed_.append(length.data(),
                   std::to_chars(length.data(), length.data() + length.size(), bytes.size()).ptr);
    packed_ += ':';
    packed_ += bytes;
  }
  // A number is packed as its decimal text, so -3 becomes "2:-3". The 24 characters are enough for
  // any 64-bit number with its sign.
  void field(std::int64_t number) {
    std::array<char, 24> text{};
    field(std::string_view(text.data(),
                           std::to_chars(text.data(), text.data() + text.size(), number).ptr));
  }
  const std::string& text() const { return packed_; }

 private:
  std::string packed_;
};

// Reads the fields of PackedDays back one after another; a text not so made is unreadable.
class PackedFields {
 public:
  PackedFields(std::string_view store, std::string_view packed) : store_(store), rest_(packed) {}

  // Takes the next field off the front and returns a view into the packed text. From
  // "4:12.50:0:2:24" four calls give "12.5", an empty text, another empty text and "24". Calling
  // it with nothing left finds no colon and throws.
  std::string_view field() {
    const std::size_t colon = rest_.find(':');
    std::size_t length = 0;
    if (colon == std::string_view::npos) bad();
    const auto [stop, error] = std::from_chars(rest_.data(), rest_.data() + colon, length);
    // The prefix must be a number right up to the colon. The length is compared with what remains
    // after the colon, a subtraction that cannot go below zero, whereas adding a huge length to
    // the position could wrap and pass.
    if (error != std::errc() || stop != rest_.data() + colon || length > rest_.size() - colon - 1) {
      bad();
    }
    const std::string_view bytes = rest_.substr(colon + 1, length);
    rest_.remove_prefix(colon + 1 + length);
    return bytes;
  }
  bool done() const { return rest_.empty(); }
  [[noreturn]] void bad() const {
    // The message quotes at most the next 32 bytes, since the rest of a month's text may be very
    // long.
    unreadable(store_, "packed days", rest_.substr(0, std::min<std::size_t>(rest_.size(), 32)));
  }

 private:
  std::string_view store_;
  std::string_view rest_;
};

// Calls `value(n, q)` for every daily value of a day that the store keeps, in the order of the
// days' key: each station, each quantity its kind gives.
template <typename Value>
void for_each_stored_value(const StationTable& stations, const Value& value) {
  // Both the writer and the unpacker walk a day through this function, which is what keeps the
  // packed fields lined up. A change of its order, or of the quantities of a kind, changes how
  // texts already stored would be read.
  for (std::size_t n = 0; n < stations.nbstations(); ++n) {
    for (const Quantity q : quantities_of(stations.kinds[n])) value(n, q);
  }
}

// A month written in its transaction: its row of month_verdicts first, then, unless the store
// holds more of its days, every row of it replaced.
class MonthWriter {
 public:
  MonthWriter(Connection& connection, const MonthToStore& month)
      : connection_(connection),
        month_(month),
        key_(month_text(month.month.year, month.month.month)),
        verdict_(verdict_name(month.verdict.end)) {}

  WriteOutcome write() {
    const MonthVerdict& v = month_.verdict;
    // One array serves both statements below, so its order must fit $1 to $10 in each. The texts
    // are views into the month or into kept_, which both outlast the statements.
    const std::array<SqlValue, 10> verdict = {
        key_,
        verdict_,
        std::int64_t{month_.days_closed()},
        kept_.text_or_null(v.ran_out),
        kept_.text(month_.diagnostics),
        kept_.text(month_.stored_at),
        kept_.text_or_null(v.file),
        kOpenedNames[static_cast<std::size_t>(v.opened.status)],
        std::int64_t{v.opened.error},
        kept_.text_or_null(month_.report != nullptr ? month_.report->site : std::string_view())};
    // The month's row first: on PostgreSQL a second writer of the month waits here for the
    // first to end, and then sees what it wrote.
    run("INSERT INTO month_verdicts (month, verdict, days_closed, ended_early, diagnostics, "
        "stored_at, blamed_file, opened, open_error, site) VALUES ($1, $2, $3, $4, $5, $6, $7, "
        "$8, $9, $10) "
        "ON CONFLICT (month) DO UPDATE SET month = excluded.month",
        verdict);
    // On a conflict the insert above sets the month to itself and leaves the rest of the row
    // alone, so this reads the earlier count. For a month not yet stored it reads back the count
    // just inserted.
    const int stored = stored_days();
    // With 31 days stored and 20 offered, the write stops here and reports the 31, leaving the
    // older rows as they were. An equal count does not stop it, so storing a month again with the
    // same days replaces it.
    if (stored > month_.days_closed()) return {true, stored};
    run("UPDATE month_verdicts SET verdict = $2, days_closed = $3, ended_early = $4, diagnostics "
        "= $5, stored_at = $6, blamed_file = $7, opened = $8, open_error = $9, site = $10 WHERE "
        "month = $1",
        verdict);
    // The deletions happen even when there is no report, so a month stored again without one loses
    // its earlier stations, days and figures and keeps only its verdict and exports.
    for (const std::string_view table : kMonthTables) {
      run("DELETE FROM " + std::string(table) + " WHERE month = $1", std::array{SqlValue(key_)});
    }
    if (month_.report != nullptr) {
      const MonthReport& report = *month_.report;
      // Filled before any rows are written, because stations, days, figures and findings all look
      // up the identifier here by the station's index.
      for (const std::string& id : report.stations.TabIdStations) {
        station_ids_.push_back(kept_.stored(id));
      }
      write_stations(report);
      write_days(report);
      write_figures(report);
      write_findings(report);
    }
    write_exports();
    return {false, month_.days_closed()};
  }

 private:
  void run(std::string_view sql, std::span<const SqlValue> parameters) {
    connection_.run(sql, parameters, nullptr);
  }

  int stored_days() {
    int stored = 0;
    connection_.run(
        "SELECT days_closed FROM month_verdicts WHERE month = $1", std::array{SqlValue(key_)},
        [&](std::span<const SqlCell> cells) { stored = int_of(connection_.name(), cells[0]); });
    return stored;
  }

  static SqlValue whole(std::size_t value) { return static_cast<std::int64_t>(value); }

  // A station the configuration says nothing of.
  static inline const StationInfo kNoInfo{};

  void write_stations(const MonthReport& report) {
    const StationTable& stations = report.stations;
    TableInsert insert(connection_, kStations);
    for (std::size_t n = 0; n < stations.nbstations(); ++n) {
      // The station details may be fewer than the stations, or absent altogether; those without
      // any get NULL in the optional columns.
      const StationInfo& info = n < report.station_info.size() ? report.station_info[n] : kNoInfo;
      const std::array<SqlValue, kStations.width> row = {key_,
                                                         whole(n),
                                                         kept_.text(stations.TabNomStations[n]),
                                                         station_ids_[n],
                                                         kind_text(stations.kinds[n]),
                                                         whole(stations.TabNumColStations[n]),
                                                         kept_.text_or_null(info.name),
                                                         optional_decimal(info.latitude),
                                                         optional_decimal(info.longitude),
                                                         optional_decimal(info.elevation),
                                                         kept_.text_or_null(info.wmo_index)};
      insert.add(row);
    }
    insert.finish();
  }

  // The rows of days, and the same values packed in the month's row of month_days.
  void write_days(const MonthReport& report) {
    const StationTable& stations = report.stations;
    TableInsert insert(connection_, kDays);
    PackedDays packed;
    for (std::size_t d = 0; d < report.days.size(); ++d) {
      const ReportDay& day = report.days[d];
      // The days table gets the date as iso_date gives it, while the packed text gets the report's
      // own form, which the unpacker puts back into the day unchanged. The date is kept because
      // rows waiting in the insert still view it after this turn of the loop.
      const std::string_view date = kept_.keep(stored_text(iso_date(day.date)));
      packed.field(kept_.stored(day.date));
      for_each_stored_value(stations, [&](std::size_t n, Quantity q) {
        write_day(insert, packed, day, d, n, q, date);
      });
    }
    insert.finish();
    TableInsert days(connection_, kMonthDays);
    // The row views the text inside `packed`, so nothing may be packed after this until finish has
    // run.
    days.add(std::array<SqlValue, kMonthDays.width>{key_, std::string_view(packed.text())});
    days.finish();
  }

  void write_day(TableInsert& insert, PackedDays& packed, const ReportDay& day, std::size_t d,
                 std::size_t n, Quantity q, std::string_view date) {
    const DailyValue& v = day.value(n, q);
    const std::string_view text = kept_.stored(v.text);
    const std::string_view logged = kept_.stored(v.logged);
    const std::string_view time = kept_.stored(v.time);
    const std::string_view instant = kept_.stored(v.datetime);
    // Days are numbered from 1 in the table, so index 0 is stored as day 1, while station
    // positions count from 0.
    const std::array<SqlValue, kDays.width> row = {key_,
                                                   whole(d + 1),
                                                   whole(n),
                                                   station_ids_[n],
                                                   kind_text(month_.report->stations.kinds[n]),
                                                   date,
                                                   quantity_name(q),
                                                   number_of(text),
                                                   kept_.text_or_null(text),
                                                   kept_.text_or_null(logged),
                                                   kept_.text_or_null(time),
                                                   kept_.text_or_null(instant),
                                                   std::int64_t{v.hours_covered},
                                                   std::int64_t{v.left_out},
                                                   flag_or_null(v.qc),
                                                   test_or_null(v.qc, v.qc_test),
                                                   static_cast<std::int64_t>(v.record)};
    insert.add(row);
    // These fields are read back by DaysUnpacker::read_value in exactly this order, with nothing
    // in the text to name them. Adding, dropping or moving one here without the same change there
    // makes stored months unreadable or puts values in the wrong place.
    packed.field(text);
    packed.field(time);
    packed.field(instant);
    packed.field(v.hours_covered);
    packed.field(v.left_out);
    // An empty field stands for no flag, as NULL does in the table, and the test is then left
    // empty with it.
    packed.field(v.qc == Flag::None ? std::string_view() : flag_name(v.qc));
    packed.field(v.qc == Flag::None ? std::string_view() : test_name(v.qc_test));
    packed.field(static_cast<std::int64_t>(v.record));
    packed.field(logged);
  }

  void write_figures(const MonthReport& report) {
    const StationTable& stations = report.stations;
    TableInsert insert(connection_, kMonths);
    for (const StationFigures& station : month_.figures) {
      // The figures name their station by its index in the report's table, so they must have been
      // made from the same report for the identifier and kind to match.
      const std::size_t n = station.station;
      for (const Figure& f : station.figures) {
        const std::string_view value = kept_.stored(f.value);
        const std::array<SqlValue, kMonths.width> row = {key_,
                                                         whole(n),
                                                         station_ids_[n],
                                                         kind_text(stations.kinds[n]),
                                                         figure_name(f.id),
                                                         number_of(value),
                                                         kept_.text_or_null(f.date),
                                                         kept_.text_or_null(f.time),
                                                         std::int64_t{f.missing_days},
                                                         std::int64_t{f.valid ? 1 : 0},
                                                         flag_or_null(f.qc()),
                                                         verdict_};
        insert.add(row);
      }
    }
    insert.finish();
  }

  void write_findings(const MonthReport& report) {
    if (!report.checks) return;
    const ReadingChecks& checks = *report.checks;
    std::vector<std::string_view> files;
    // Collected in the order of checks.files(), because a record's place names its file by index.
    // Only the base name is stored, not the directory.
    for (const std::string& path : checks.files()) {
      files.push_back(kept_.keep(stored_text(base_name_of(path))));
    }
    TableInsert insert(connection_, kFindings);
    std::int64_t seq = 0;
    for (const QcFinding& f : checks.findings()) {
      const RecordPlace& place = checks.place(f.record);
      // A finding about a whole record concerns no one station, so its station, value and limit
      // are NULL and its quantity is "time". The conditions below also keep f.station from being
      // used as an index in that case.
      const bool whole_record = f.about_record();
      const std::array<SqlValue, kFindings.width> row = {
          key_,
          seq++,
          files[place.file],
          static_cast<std::int64_t>(checks.line_of(f.record)),
          kept_.text_or_null(kept_.keep(iso_date_time(place))),
          whole_record ? SqlValue() : whole(f.station),
          whole_record ? SqlValue() : SqlValue(station_ids_[f.station]),
          whole_record ? std::string_view("time") : reading_name(f.reading),
          whole_record ? SqlValue() : decimal(f.value),
          test_name(f.test),
          whole_record ? SqlValue() : decimal(f.limit),
          flag_name(f.flag)};
      insert.add(row);
    }
    insert.finish();
  }

  // Runs with or without a report, so a month whose exports gave no data still records which files
  // were looked at. Its read_at is the time the month was stored, the same for each file.
  void write_exports() {
    TableInsert insert(connection_, kExports);
    for (const ExportIdentity& e : month_.exports) {
      const std::array<SqlValue, kExports.width> row = {key_,
                                                        kept_.text(e.file),
                                                        e.size,
                                                        e.modified_ns,
                                                        kept_.text(e.sha256),
                                                        kept_.text_or_null(e.first_record),
                                                        kept_.text_or_null(e.last_record),
                                                        kept_.text(month_.stored_at)};
      insert.add(row);
    }
    insert.finish();
  }

  Connection& connection_;
  const MonthToStore& month_;
  std::string key_;
  std::string_view verdict_;
  KeptTexts kept_;
  std::vector<std::string_view> station_ids_;  // stored as the days, figures and findings say
};

// Reads one month without unpacking its days, so that a caller can have the packed text alone.
// Used inside a read transaction, because the verdict, the stations and the packed days come from
// separate queries that must agree.
class MonthReader {
 public:
  MonthReader(Connection& connection, YearMonth month)
      : connection_(connection), month_(month), key_(month_text(month.year, month.month)) {}

  std::optional<PackedMonth> read() {
    std::optional<StoredMonth> stored;
    select(
        "SELECT verdict, days_closed, ended_early, diagnostics, blamed_file, opened, open_error, "
        "site FROM month_verdicts WHERE month = $1",
        [&](std::span<const SqlCell> cells) {
          // The values follow the order of MonthVerdict's members, not that of the query:
          // blamed_file, cell 4, comes before ended_early, cell 2. Changing the column list means
          // renumbering the cells here.
          const MonthVerdict verdict{
              verdict_of(connection_.name(), cells[0]),
              int_of(connection_.name(), cells[1]),
              text_of(cells[4]),
              text_of(cells[2]),
              {opened_of(connection_.name(), cells[5]), int_of(connection_.name(), cells[6])}};
          stored = StoredMonth{month_, verdict, {}, {}, text_of(cells[3])};
          site_ = text_of(cells[7]);
        });
    if (!stored) return std::nullopt;
    PackedMonth packed{std::move(*stored), {}, connection_.name()};
    // A month of this verdict is returned without a report, so neither its stations nor its packed
    // days are asked for, and unpack leaves it as it is.
    if (packed.month.verdict.end == MonthEnd::BadExport) return packed;
    read_report(packed);
    return packed;
  }

 private:
  void read_report(PackedMonth& packed) {
    StoredMonth* const stored = &packed.month;
    const MonthVerdict& verdict = stored->verdict;
    MonthReport& report = stored->report.emplace();
    report.year = month_.year;
    report.month = month_.month;
    report.days_in_month = days_in_month(month_.year, month_.month);
    // The report's completeness is not stored but derived from the verdict: only CutShort and
    // NextLacking make it incomplete, and only then is the early end carried over.
    report.complete = verdict.end != MonthEnd::CutShort && verdict.end != MonthEnd::NextLacking;
    if (!report.complete) report.ended_early = verdict.ran_out;
    report.site = site_;
    read_stations(report);
    // A month whose exports did not open was stored without any station: it has no report.
    if (report.stations.nbstations() == 0) {
      // Without a report unpack does no work on the month, so the packed text, which may be
      // missing or hold days without values, is not needed.
      stored->report.reset();
      return;
    }
    // Tells a missing row from an empty packed text. The latter is valid for a month with no
    // closed days, while a month with stations and no row at all is unreadable.
    bool found = false;
    select("SELECT packed FROM month_days WHERE month = $1", [&](std::span<const SqlCell> cells) {
      packed.packed = text_of(cells[0]);
      found = true;
    });
    if (!found) unreadable(connection_.name(), "packed days of", key_);
  }

  void select(std::string_view sql, const RowSink& row) {
    connection_.run(sql, std::array{SqlValue(key_)}, row);
  }

  void read_stations(MonthReport& report) {
    StationTable& stations = report.stations;
    std::vector<StationInfo> info;
    select(
        "SELECT position, name, station, kind, column_index, site_name, latitude, longitude, "
        "elevation, wmo_index FROM stations WHERE month = $1 ORDER BY position",
        [&](std::span<const SqlCell> cells) {
          // Positions must run 0, 1, 2 without a gap, since the packed values are matched to
          // stations by index. With positions 0 and 2, the second row finds one station read so
          // far and is refused.
          if (whole_of(connection_.name(), cells[0]) != static_cast<std::int64_t>(info.size())) {
            unreadable(connection_.name(), "station position", cells[0]);
          }
          stations.TabNomStations.push_back(text_of(cells[1]));
          stations.TabIdStations.push_back(text_of(cells[2]));
          stations.kinds.push_back(kind_of(connection_.name(), cells[3]));
          stations.TabNumColStations.push_back(
              static_cast<std::size_t>(whole_of(connection_.name(), cells[4])));
          info.push_back({text_of(cells[5]), decimal_of(connection_.name(), cells[6]),
                          decimal_of(connection_.name(), cells[7]),
                          decimal_of(connection_.name(), cells[8]), text_of(cells[9])});
        });
    // A run without a configuration file has no details of any station.
    if (std::ranges::any_of(info, [](const StationInfo& i) { return !i.empty(); })) {
      report.station_info = std::move(info);
    }
  }

  Connection& connection_;
  YearMonth month_;
  std::string key_;
  std::string site_;  // of its month_verdicts row
};

// The days of a month read from its packed text, in the order they were packed.
class DaysUnpacker {
 public:
  explicit DaysUnpacker(const PackedMonth& packed)
      : store_(packed.store), fields_(store_, packed.packed) {}

  // Appends `days_closed` days to the report, whose stations must already be read, as their number
  // and kinds decide how many fields each day has. The count comes from the verdict row, so it
  // also checks the text: too few fields throw in field(), too many at the end.
  void unpack(MonthReport& report, int days_closed) {
    const StationTable& stations = report.stations;
    PackedFields& fields = fields_;
    for (int d = 0; d < days_closed; ++d) {
      // Each station's day starts out with default values, and the quantities its kind does not
      // give keep them, as they have no fields in the text.
      ReportDay& day = report.days.emplace_back(
          ReportDay{std::string(fields.field()), std::vector<StationDay>(stations.nbstations())});
      for_each_stored_value(stations, [&](std::size_t n, Quantity q) {
        read_value(fields, day.values[n][static_cast<std::size_t>(q)]);
      });
    }
    if (!fields.done()) fields.bad();
  }

  void read_value(PackedFields& fields, DailyValue& v) const {
    v.text = fields.field();
    short_text(fields, v.time);
    short_text(fields, v.datetime);
    v.hours_covered = int_of(store_, fields.field());
    v.left_out = int_of(store_, fields.field());
    const std::string_view qc = fields.field();
    // An empty field is turned into a NULL cell, because flag_of takes NULL as no flag but would
    // refuse an empty text.
    v.qc = flag_of(store_, qc.empty() ? SqlCell() : qc);
    const std::string_view test = fields.field();
    v.qc_test = test_of(store_, test.empty() ? SqlCell() : test);
    // The record was packed as a signed number, so one above the signed range is written negative,
    // and this cast restores it: 2^64 - 1 is packed as -1 and comes back as 2^64 - 1.
    v.record = static_cast<std::uint64_t>(whole_of(store_, fields.field()));
    v.logged = fields.field();
  }

  template <std::size_t N>
  static void short_text(PackedFields& fields, ShortText<N>& text) {
    const std::string_view bytes = fields.field();
    // Checked before the assignment, as the target has room for N bytes; a longer field means that
    // the text does not fit this layout.
    if (bytes.size() > N) fields.bad();
    text = bytes;
  }
  template <std::size_t N>
  static void short_text(PackedFields& fields, HeldApartText<ShortText<N>>& text) {
    const std::string_view bytes = fields.field();
    if (bytes.size() > N) fields.bad();
    text = bytes;
  }

  // Must stay declared before fields_, which the constructor initialises from it. Both view the
  // PackedMonth, which has to outlive the unpacker.
  std::string_view store_;
  PackedFields fields_;
};

}  // namespace

std::string_view verdict_name(MonthEnd end) {
  return kVerdictNames[static_cast<std::size_t>(end)];
}

Store::Store(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {
  Connection& c = *connection_;
  // The look for the table and its creation share one transaction, so a schema script that fails
  // partway is rolled back and the next opening starts from a store without the table.
  in_transaction(c, Begin::Schema, [&] {
    if (!c.has_table("schema_version")) {
      c.run_script(kSchemaText);
      return 0;
    }
    std::vector<std::string> versions;
    c.run("SELECT version FROM schema_version", {},
          [&](std::span<const SqlCell> cells) { versions.push_back(text_of(cells[0])); });
    const std::string ours = std::to_string(kSchemaVersion);
    // Exactly one row with this program's version is accepted. No row, or several, is reported as
    // "no version", and an older store is refused just as a newer one is.
    if (versions.size() != 1 || versions[0] != ours) {
      const std::string theirs = versions.size() == 1 ? "version " + versions[0] : "no version";
      throw StoreError(c.name() + ": a store of schema " + theirs + "; this tavrolin reads and " +
                       "writes version " + ours + " only and migrates none");
    }
    return 0;
  });
}

Store Store::open(std::string_view url, std::string_view folder) {
  return Store(connect(parse_store_url(url, folder)));
}

WriteOutcome Store::write_month(const MonthToStore& month) {
  MonthWriter writer(*connection_, month);
  // The writer, and with it the texts its values view, was made before the transaction and lives
  // past the commit. It keeps state from its one write, so each month needs its own.
  return in_transaction(*connection_, Begin::Write, [&] { return writer.write(); });
}

std::vector<StoredMonthEntry> Store::stored_months() {
  Connection& c = *connection_;
  // Both queries run in one read transaction, so that the exports are matched with the months of
  // the same state of the store.
  return in_transaction(c, Begin::Read, [&] {
    std::vector<StoredMonthEntry> months;
    std::map<std::string, std::size_t, std::less<>> by_key;
    c.run("SELECT month, verdict, days_closed FROM month_verdicts ORDER BY month", {},
          [&](std::span<const SqlCell> cells) {
            // The index is taken before the month is pushed, so it is the place the month will
            // have. Indexes stay valid while the vector grows, where pointers to its elements
            // would not.
            by_key.emplace(text_of(cells[0]), months.size());
            const int days = int_of(c.name(), cells[2]);
            // Only the verdict's end and its days are filled in; the blamed file, the early end
            // and the opening stay at their defaults in this list.
            months.push_back({month_of(c.name(), cells[0]),
                              {verdict_of(c.name(), cells[1]), days, {}, {}, {}},
                              days,
                              {}});
          });
    c.run(
        "SELECT month, file, size, modified_ns, sha256, first_record, last_record FROM exports "
        "ORDER BY month, file",
        {}, [&](std::span<const SqlCell> cells) {
          const auto found = by_key.find(cells[0].value_or(""));
          // An export whose month has no row in month_verdicts throws and is not skipped, so one
          // stray row makes the whole listing fail.
          if (found == by_key.end()) unreadable(c.name(), "month of an export", cells[0]);
          months[found->second].exports.push_back({text_of(cells[1]), whole_of(c.name(), cells[2]),
                                                   whole_of(c.name(), cells[3]), text_of(cells[4]),
                                                   text_of(cells[5]), text_of(cells[6])});
        });
    return months;
  });
}

std::optional<PackedMonth> Store::read_packed_month(YearMonth month) {
  MonthReader reader(*connection_, month);
  return in_transaction(*connection_, Begin::Read, [&] { return reader.read(); });
}

std::optional<StoredMonth> Store::read_month(YearMonth month) {
  std::optional<PackedMonth> packed = read_packed_month(month);
  if (!packed) return std::nullopt;
  // Unpacking works on memory alone, so it is done after the read transaction has ended.
  return unpack(std::move(*packed));
}

StoredMonth unpack(PackedMonth packed) {
  StoredMonth& stored = packed.month;
  if (stored.report) {
    // The days must be in place first, because the figures are not read from the store but
    // computed again from the finished report. The rows of the months table play no part in
    // reading.
    DaysUnpacker(packed).unpack(*stored.report, stored.verdict.days);
    stored.figures = calendar_month_figures(*stored.report);
  }
  // The move is needed because `stored` refers to a part of the parameter, which the language
  // would otherwise copy, with all its days.
  return std::move(stored);
}

void Store::write_run(const RunRecord& run) {
  KeptTexts kept;
  // The options and the message pass through without_password before they are bound, and the new
  // strings are kept because the row views them until the statement has run. A run without a
  // status gets NULL.
  const std::array<SqlValue, 5> row = {
      kept.text(run.started), kept.text(run.version),
      kept.text(kept.keep(without_password(run.options))),
      run.status ? SqlValue(std::int64_t{*run.status}) : SqlValue(),
      kept.text_or_null(kept.keep(without_password(run.message)))};
  in_transaction(*connection_, Begin::Write, [&] {
    // A run is identified by its start and its options, so writing it a second time updates its
    // version, status and message. This allows a row to be written before the outcome is known and
    // completed later.
    connection_->run(
        "INSERT INTO runs (started, version, options, status, message) VALUES ($1, "
        "$2, $3, $4, $5) ON CONFLICT (started, options) DO UPDATE SET version = "
        "excluded.version, status = excluded.status, message = excluded.message",
        row, nullptr);
    return 0;
  });
}

}  // namespace tavrolin
