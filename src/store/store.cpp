#include "store/store.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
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
constexpr std::array<std::string_view, 3> kOpenedNames = {"found", "not_found", "other"};

// The tables that hold a month's rows, all replaced when it is written.
constexpr std::array kMonthTables = {"stations", "exports", "days", "months", "findings"};

// Runs `work` in a transaction of `kind`, committed when it returns and rolled back when it
// throws, so that a failure at any call leaves the store as it was.
template <typename Work>
auto in_transaction(Connection& connection, Begin kind, const Work& work) {
  connection.begin(kind);
  try {
    auto result = work();
    connection.commit();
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
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at)) {
    text.replace(at, 1, "\xEF\xBF\xBD");
  }
  return text;
}

SqlValue text_or_null(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return stored_text(text);
}

SqlValue whole(std::int64_t value) {
  return std::to_string(value);
}

// The shortest text that reads back as the same double; NULL for what no column holds.
SqlValue decimal(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  std::array<char, 32> text{};
  char* const end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

SqlValue optional_decimal(const std::optional<double>& value) {
  return value ? decimal(*value) : std::nullopt;
}

SqlValue flag_or_null(Flag flag) {
  if (flag == Flag::None) return std::nullopt;
  return std::string(flag_name(flag));
}

// ---- Values as they are read ----

[[noreturn]] void unreadable(const Connection& connection, std::string_view what,
                             const SqlCell& cell) {
  throw StoreError(connection.name() + ": unreadable " + std::string(what) + " \"" +
                   std::string(cell.value_or("NULL")) + "\"");
}

std::int64_t whole_of(const Connection& connection, const SqlCell& cell) {
  std::int64_t value = 0;
  if (cell) {
    const char* const end = cell->data() + cell->size();
    const auto [stop, error] = std::from_chars(cell->data(), end, value);
    if (error == std::errc() && stop == end) return value;
  }
  unreadable(connection, "number", cell);
}

int int_of(const Connection& connection, const SqlCell& cell) {
  const std::int64_t value = whole_of(connection, cell);
  if (value < INT32_MIN || value > INT32_MAX) unreadable(connection, "number", cell);
  return static_cast<int>(value);
}

std::optional<double> decimal_of(const Connection& connection, const SqlCell& cell) {
  if (!cell) return std::nullopt;
  double value = 0;
  const char* const end = cell->data() + cell->size();
  const auto [stop, error] = std::from_chars(cell->data(), end, value);
  if (error != std::errc() || stop != end) unreadable(connection, "number", cell);
  return value;
}

std::string text_of(const SqlCell& cell) {
  return cell ? std::string(*cell) : std::string();
}

YearMonth month_of(const Connection& connection, const SqlCell& cell) {
  const std::string_view text = cell.value_or("");
  if (text.size() == 7 && text[4] == '-') {
    const int year = int_of(connection, text.substr(0, 4));
    const int month = int_of(connection, text.substr(5, 2));
    if (month >= 1 && month <= 12) return {year, month};
  }
  unreadable(connection, "month", cell);
}

MonthEnd verdict_of(const Connection& connection, const SqlCell& cell) {
  for (std::size_t v = 0; v < kVerdictNames.size(); ++v) {
    if (cell == kVerdictNames[v]) return static_cast<MonthEnd>(v);
  }
  unreadable(connection, "verdict", cell);
}

OpenStatus opened_of(const Connection& connection, const SqlCell& cell) {
  for (std::size_t o = 0; o < kOpenedNames.size(); ++o) {
    if (cell == kOpenedNames[o]) return static_cast<OpenStatus>(o);
  }
  unreadable(connection, "opening", cell);
}

StationKind kind_of(const Connection& connection, const SqlCell& cell) {
  const std::optional<StationKind> kind = station_kind(cell.value_or(""));
  if (!kind || kind_text(*kind) != cell) unreadable(connection, "kind", cell);
  return *kind;
}

Quantity quantity_of(const Connection& connection, const SqlCell& cell) {
  for (std::size_t q = 0; q < kQuantityCount; ++q) {
    if (cell == quantity_name(static_cast<Quantity>(q))) return static_cast<Quantity>(q);
  }
  unreadable(connection, "quantity", cell);
}

Flag flag_of(const Connection& connection, const SqlCell& cell) {
  if (!cell) return Flag::None;
  for (const Flag flag : {Flag::Suspect, Flag::Error}) {
    if (*cell == flag_name(flag)) return flag;
  }
  unreadable(connection, "flag", cell);
}

QcTest test_of(const Connection& connection, const SqlCell& cell) {
  if (!cell) return QcTest::Range;
  const std::optional<QcTest> test = test_named(*cell);
  if (!test) unreadable(connection, "test", cell);
  return *test;
}

// "yyyy-mm-dd" back as the summary's "dd/mm/yyyy" (see iso_date); a date of another form was
// stored as it was.
std::string summary_date(std::string_view iso) {
  if (iso.size() != 10) return std::string(iso);
  std::string date(iso.substr(8, 2));
  date += '/';
  date += iso.substr(5, 2);
  date += '/';
  date += iso.substr(0, 4);
  return date;
}

// The calendar's date of day `day` of `month`: the date of a day no row of the store gives,
// which only a month without ISS or BAR stations has.
std::string calendar_date(YearMonth month, int day) {
  std::string date;
  append_two_digits(date, day);
  date += '/';
  append_two_digits(date, month.month);
  return date + '/' + std::to_string(month.year);
}

// ---- The rows of a month ----

// A table a month's rows are inserted into, with its columns in the order of the rows' values.
struct TableColumns {
  std::string_view table;
  std::string_view columns;
};

constexpr TableColumns kStations = {
    "stations",
    "month, position, name, station, kind, column_index, site_name, latitude, longitude, "
    "elevation, wmo_index"};
constexpr TableColumns kDays = {
    "days",
    "month, day, position, station, kind, date, quantity, value, value_text, logged_value, time, "
    "instant, hours_covered, left_out, qc, qc_test, record"};
constexpr TableColumns kMonths = {
    "months",
    "month, position, station, kind, figure, value, date, time, missing_days, valid, qc, verdict"};
constexpr TableColumns kFindings = {
    "findings",
    "month, seq, file, line, instant, position, station, quantity, value, test, limit_value, flag"};
constexpr TableColumns kExports = {
    "exports", "month, file, size, modified_ns, sha256, first_record, last_record, read_at"};

// The most parameters one statement binds: what SQLite allows at the least, far below
// PostgreSQL's limit. A month's rows go in statements of as many rows as fit, which costs a
// fraction of a statement for each row.
constexpr std::size_t kMostParameters = 999;

// "INSERT INTO table (columns) VALUES ($1, ..., $w), ($w+1, ...), ..." for `rows` rows of `width`.
std::string insert_statement(const TableColumns& table, std::size_t width, std::size_t rows) {
  std::string sql =
      "INSERT INTO " + std::string(table.table) + " (" + std::string(table.columns) + ") VALUES ";
  std::size_t parameter = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r == 0 ? "(" : ", (";
    for (std::size_t c = 0; c < width; ++c) {
      if (c > 0) sql += ", ";
      sql += '$' + std::to_string(++parameter);
    }
    sql += ')';
  }
  return sql;
}

// The values of the rows of a month, made from the month with no store (MonthRowMaker) and
// written to one in a transaction (MonthWriter).
struct TableRows {
  const TableColumns* table = nullptr;
  std::size_t width = 0;
  std::vector<SqlValue> values;  // row after row
};

}  // namespace

struct MonthRows {
  std::string key;
  std::array<SqlValue, 9> verdict;  // the month's row of month_verdicts
  int days_closed = 0;
  std::vector<TableRows> tables;
};

namespace {

class MonthRowMaker {
 public:
  MonthRowMaker(const MonthToStore& month, MonthRows& rows)
      : month_(month),
        rows_(rows),
        key_(month_text(month.month.year, month.month.month)),
        verdict_(verdict_name(month.verdict.end)) {}

  void make() {
    const MonthVerdict& v = month_.verdict;
    rows_.key = key_;
    rows_.days_closed = month_.days_closed();
    rows_.verdict = {key_,
                     verdict_,
                     whole(month_.days_closed()),
                     text_or_null(v.ran_out),
                     stored_text(month_.diagnostics),
                     stored_text(month_.stored_at),
                     text_or_null(v.file),
                     std::string(kOpenedNames[static_cast<std::size_t>(v.opened.status)]),
                     whole(v.opened.error)};
    if (month_.report != nullptr) {
      write_stations(*month_.report);
      write_days(*month_.report);
      write_figures(*month_.report);
      write_findings(*month_.report);
    }
    write_exports();
  }

 private:
  template <std::size_t Width>
  void add(const TableColumns& table, const std::array<SqlValue, Width>& row) {
    if (rows_.tables.empty() || rows_.tables.back().table != &table) {
      rows_.tables.push_back({&table, Width, {}});
    }
    std::vector<SqlValue>& values = rows_.tables.back().values;
    values.insert(values.end(), row.begin(), row.end());
  }

  void write_stations(const MonthReport& report) {
    const StationTable& stations = report.stations;
    for (std::size_t n = 0; n < stations.nbstations(); ++n) {
      const StationInfo info =
          n < report.station_info.size() ? report.station_info[n] : StationInfo{};
      const std::array<SqlValue, 11> row = {
          key_,
          whole(static_cast<std::int64_t>(n)),
          stored_text(stations.TabNomStations[n]),
          stored_text(stations.TabIdStations[n]),
          std::string(kind_text(stations.kinds[n])),
          whole(static_cast<std::int64_t>(stations.TabNumColStations[n])),
          text_or_null(info.name),
          optional_decimal(info.latitude),
          optional_decimal(info.longitude),
          optional_decimal(info.elevation),
          text_or_null(info.wmo_index)};
      add(kStations, row);
    }
  }

  void write_days(const MonthReport& report) {
    const StationTable& stations = report.stations;
    for (std::size_t d = 0; d < report.days.size(); ++d) {
      const ReportDay& day = report.days[d];
      const std::string date = stored_text(iso_date(day.date));
      for (std::size_t n = 0; n < stations.nbstations(); ++n) {
        for (const Quantity q : quantities_of(stations.kinds[n])) {
          const DailyValue& v = day.value(n, q);
          const std::array<SqlValue, 17> row = {
              key_,
              whole(static_cast<std::int64_t>(d + 1)),
              whole(static_cast<std::int64_t>(n)),
              stored_text(stations.TabIdStations[n]),
              std::string(kind_text(stations.kinds[n])),
              date,
              std::string(quantity_name(q)),
              text_or_null(v.text),
              text_or_null(v.text),
              text_or_null(v.logged),
              text_or_null(v.time),
              text_or_null(v.datetime),
              whole(v.hours_covered),
              whole(v.left_out),
              flag_or_null(v.qc),
              v.qc == Flag::None ? std::nullopt : SqlValue(std::string(test_name(v.qc_test))),
              whole(static_cast<std::int64_t>(v.record))};
          add(kDays, row);
        }
      }
    }
  }

  void write_figures(const MonthReport& report) {
    const StationTable& stations = report.stations;
    for (const StationFigures& station : month_.figures) {
      const std::size_t n = station.station;
      for (const Figure& f : station.figures) {
        const std::array<SqlValue, 12> row = {key_,
                                              whole(static_cast<std::int64_t>(n)),
                                              stored_text(stations.TabIdStations[n]),
                                              std::string(kind_text(stations.kinds[n])),
                                              std::string(figure_name(f.id)),
                                              text_or_null(f.value),
                                              text_or_null(f.date),
                                              text_or_null(f.time),
                                              whole(f.missing_days),
                                              whole(f.valid ? 1 : 0),
                                              flag_or_null(f.qc()),
                                              verdict_};
        add(kMonths, row);
      }
    }
  }

  void write_findings(const MonthReport& report) {
    if (!report.checks) return;
    const ReadingChecks& checks = *report.checks;
    std::vector<std::string> files;
    for (const std::string& path : checks.files()) files.push_back(stored_text(base_name_of(path)));
    std::int64_t seq = 0;
    for (const QcFinding& f : checks.findings()) {
      const RecordPlace& place = checks.place(f.record);
      const bool whole_record = f.about_record();
      const std::array<SqlValue, 12> row = {
          key_,
          whole(seq++),
          files[place.file],
          whole(place.line),
          text_or_null(iso_date_time(place)),
          whole_record ? std::nullopt : whole(static_cast<std::int64_t>(f.station)),
          whole_record ? std::nullopt
                       : SqlValue(stored_text(report.stations.TabIdStations[f.station])),
          std::string(whole_record ? "time" : reading_name(f.reading)),
          whole_record ? std::nullopt : decimal(f.value),
          std::string(test_name(f.test)),
          whole_record ? std::nullopt : decimal(f.limit),
          std::string(flag_name(f.flag))};
      add(kFindings, row);
    }
  }

  void write_exports() {
    for (const ExportIdentity& e : month_.exports) {
      const std::array<SqlValue, 8> row = {key_,
                                           stored_text(e.file),
                                           whole(e.size),
                                           whole(e.modified_ns),
                                           e.sha256,
                                           text_or_null(e.first_record),
                                           text_or_null(e.last_record),
                                           stored_text(month_.stored_at)};
      add(kExports, row);
    }
  }

  const MonthToStore& month_;
  MonthRows& rows_;
  std::string key_;
  std::string verdict_;
};

class MonthWriter {
 public:
  MonthWriter(Connection& connection, const MonthRows& rows)
      : connection_(connection), rows_(rows) {}

  WriteOutcome write() {
    // The month's row first: on PostgreSQL a second writer of the month waits here for the
    // first to end, and then sees what it wrote.
    run("INSERT INTO month_verdicts (month, verdict, days_closed, ended_early, diagnostics, "
        "stored_at, blamed_file, opened, open_error) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
        "ON CONFLICT (month) DO UPDATE SET month = excluded.month",
        rows_.verdict);
    const int stored = stored_days();
    if (stored > rows_.days_closed) return {true, stored};
    run("UPDATE month_verdicts SET verdict = $2, days_closed = $3, ended_early = $4, diagnostics "
        "= $5, stored_at = $6, blamed_file = $7, opened = $8, open_error = $9 WHERE month = $1",
        rows_.verdict);
    for (const std::string_view table : kMonthTables) {
      run("DELETE FROM " + std::string(table) + " WHERE month = $1",
          std::array{SqlValue(rows_.key)});
    }
    for (const TableRows& table : rows_.tables) insert(table);
    return {false, rows_.days_closed};
  }

 private:
  void run(std::string_view sql, std::span<const SqlValue> parameters) {
    connection_.run(sql, parameters, nullptr);
  }

  int stored_days() {
    int stored = 0;
    connection_.run(
        "SELECT days_closed FROM month_verdicts WHERE month = $1", std::array{SqlValue(rows_.key)},
        [&](std::span<const SqlCell> cells) { stored = int_of(connection_, cells[0]); });
    return stored;
  }

  // The rows of `table` in statements of as many rows as fit, the rest one by one: two
  // statements for each table, prepared once.
  void insert(const TableRows& table) {
    const std::size_t per_statement = std::max<std::size_t>(kMostParameters / table.width, 1);
    const std::span<const SqlValue> values = table.values;
    std::size_t at = 0;
    if (values.size() >= per_statement * table.width) {
      const std::string many = insert_statement(*table.table, table.width, per_statement);
      for (; values.size() - at >= per_statement * table.width; at += per_statement * table.width) {
        run(many, values.subspan(at, per_statement * table.width));
      }
    }
    if (at == values.size()) return;
    const std::string one = insert_statement(*table.table, table.width, 1);
    for (; at < values.size(); at += table.width) run(one, values.subspan(at, table.width));
  }

  Connection& connection_;
  const MonthRows& rows_;
};

class MonthReader {
 public:
  MonthReader(Connection& connection, YearMonth month)
      : connection_(connection), month_(month), key_(month_text(month.year, month.month)) {}

  std::optional<StoredMonth> read() {
    std::optional<StoredMonth> stored;
    select(
        "SELECT verdict, days_closed, ended_early, diagnostics, blamed_file, opened, open_error "
        "FROM month_verdicts WHERE month = $1",
        [&](std::span<const SqlCell> cells) {
          const MonthVerdict verdict{
              verdict_of(connection_, cells[0]),
              int_of(connection_, cells[1]),
              text_of(cells[4]),
              text_of(cells[2]),
              {opened_of(connection_, cells[5]), int_of(connection_, cells[6])}};
          stored = StoredMonth{month_, verdict, {}, {}, text_of(cells[3])};
        });
    if (!stored || stored->verdict.end == MonthEnd::BadExport) return stored;
    const MonthVerdict& verdict = stored->verdict;
    MonthReport& report = stored->report.emplace();
    report.year = month_.year;
    report.month = month_.month;
    report.days_in_month = days_in_month(month_.year, month_.month);
    report.complete = verdict.end != MonthEnd::CutShort && verdict.end != MonthEnd::NextLacking;
    if (!report.complete) report.ended_early = verdict.ran_out;
    read_stations(report);
    // A month whose exports did not open was stored without any station: it has no report.
    if (report.stations.nbstations() == 0) {
      stored->report.reset();
      return stored;
    }
    read_days(report, verdict.days);
    stored->figures = calendar_month_figures(report);
    return stored;
  }

 private:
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
          if (whole_of(connection_, cells[0]) != static_cast<std::int64_t>(info.size())) {
            unreadable(connection_, "station position", cells[0]);
          }
          stations.TabNomStations.push_back(text_of(cells[1]));
          stations.TabIdStations.push_back(text_of(cells[2]));
          stations.kinds.push_back(kind_of(connection_, cells[3]));
          stations.TabNumColStations.push_back(
              static_cast<std::size_t>(whole_of(connection_, cells[4])));
          info.push_back({text_of(cells[5]), decimal_of(connection_, cells[6]),
                          decimal_of(connection_, cells[7]), decimal_of(connection_, cells[8]),
                          text_of(cells[9])});
        });
    // A run without a configuration file has no details of any station.
    if (std::ranges::any_of(info, [](const StationInfo& i) { return !i.empty(); })) {
      report.station_info = std::move(info);
    }
  }

  void read_days(MonthReport& report, int days_closed) {
    const std::size_t station_count = report.stations.nbstations();
    for (int d = 1; d <= days_closed; ++d) {
      report.days.push_back({calendar_date(month_, d), std::vector<StationDay>(station_count)});
    }
    select(
        "SELECT day, position, date, quantity, value_text, time, instant, hours_covered, qc, "
        "qc_test, record, logged_value, left_out FROM days WHERE month = $1",
        [&](std::span<const SqlCell> cells) {
          const std::int64_t day = whole_of(connection_, cells[0]);
          const std::int64_t n = whole_of(connection_, cells[1]);
          if (day < 1 || day > days_closed) unreadable(connection_, "day", cells[0]);
          if (n < 0 || n >= static_cast<std::int64_t>(station_count)) {
            unreadable(connection_, "station position", cells[1]);
          }
          ReportDay& report_day = report.days[static_cast<std::size_t>(day - 1)];
          report_day.date = summary_date(cells[2].value_or(""));
          DailyValue& v =
              report_day.values[static_cast<std::size_t>(n)]
                               [static_cast<std::size_t>(quantity_of(connection_, cells[3]))];
          if (cells[4]) v.text = *cells[4];
          v.time = text_of(cells[5]);
          v.datetime = text_of(cells[6]);
          v.hours_covered = int_of(connection_, cells[7]);
          v.qc = flag_of(connection_, cells[8]);
          v.qc_test = test_of(connection_, cells[9]);
          v.record = static_cast<std::uint64_t>(whole_of(connection_, cells[10]));
          v.logged = text_of(cells[11]);
          v.left_out = int_of(connection_, cells[12]);
        });
  }

  Connection& connection_;
  YearMonth month_;
  std::string key_;
};

}  // namespace

std::string_view verdict_name(MonthEnd end) {
  return kVerdictNames[static_cast<std::size_t>(end)];
}

Store::Store(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {
  Connection& c = *connection_;
  in_transaction(c, Begin::Schema, [&] {
    if (!c.has_table("schema_version")) {
      c.run_script(kSchemaText);
      return 0;
    }
    std::vector<std::string> versions;
    c.run("SELECT version FROM schema_version", {},
          [&](std::span<const SqlCell> cells) { versions.push_back(text_of(cells[0])); });
    const std::string ours = std::to_string(kSchemaVersion);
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

void MonthRowsDeleter::operator()(MonthRows* rows) const {
  delete rows;  // NOLINT(cppcoreguidelines-owning-memory): the handle's own
}

MonthRowsHandle month_rows(const MonthToStore& month) {
  MonthRowsHandle rows(new MonthRows());  // NOLINT(cppcoreguidelines-owning-memory)
  MonthRowMaker(month, *rows).make();
  return rows;
}

WriteOutcome Store::write_month(const MonthToStore& month) {
  return write_month(*month_rows(month));
}

WriteOutcome Store::write_month(const MonthRows& rows) {
  MonthWriter writer(*connection_, rows);
  return in_transaction(*connection_, Begin::Write, [&] { return writer.write(); });
}

std::vector<StoredMonthEntry> Store::stored_months() {
  Connection& c = *connection_;
  return in_transaction(c, Begin::Read, [&] {
    std::vector<StoredMonthEntry> months;
    std::map<std::string, std::size_t, std::less<>> by_key;
    c.run("SELECT month, verdict, days_closed FROM month_verdicts ORDER BY month", {},
          [&](std::span<const SqlCell> cells) {
            by_key.emplace(text_of(cells[0]), months.size());
            const int days = int_of(c, cells[2]);
            months.push_back(
                {month_of(c, cells[0]), {verdict_of(c, cells[1]), days, {}, {}, {}}, days, {}});
          });
    c.run(
        "SELECT month, file, size, modified_ns, sha256, first_record, last_record FROM exports "
        "ORDER BY month, file",
        {}, [&](std::span<const SqlCell> cells) {
          const auto found = by_key.find(cells[0].value_or(""));
          if (found == by_key.end()) unreadable(c, "month of an export", cells[0]);
          months[found->second].exports.push_back({text_of(cells[1]), whole_of(c, cells[2]),
                                                   whole_of(c, cells[3]), text_of(cells[4]),
                                                   text_of(cells[5]), text_of(cells[6])});
        });
    return months;
  });
}

std::optional<StoredMonth> Store::read_month(YearMonth month) {
  MonthReader reader(*connection_, month);
  return in_transaction(*connection_, Begin::Read, [&] { return reader.read(); });
}

void Store::write_run(const RunRecord& run) {
  const std::array<SqlValue, 5> row = {stored_text(run.started), stored_text(run.version),
                                       stored_text(without_password(run.options)),
                                       run.status ? whole(*run.status) : std::nullopt,
                                       text_or_null(without_password(run.message))};
  in_transaction(*connection_, Begin::Write, [&] {
    connection_->run(
        "INSERT INTO runs (started, version, options, status, message) VALUES ($1, "
        "$2, $3, $4, $5) ON CONFLICT (started, options) DO UPDATE SET version = "
        "excluded.version, status = excluded.status, message = excluded.message",
        row, nullptr);
    return 0;
  });
}

}  // namespace tavrolin
