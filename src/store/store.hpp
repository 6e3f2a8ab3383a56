#pragma once

// The station archive: every computed month's stations, days, figures, checks and the identity
// of its exports, in the tables of doc/schema.sql, on either engine. A month is written in one
// transaction that replaces all its rows, so that a month written twice leaves the same rows and
// a failure leaves the month as it was; a month of fewer finished days than the stored one never
// replaces it, as the summary in place is kept. A month is read back as the history takes it:
// its report's days and its figures.
//
// A Store is used by one thread at a time; two runs, each with its own, may write one store at
// once.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/calendar.hpp"
#include "report/month_figures.hpp"
#include "report/month_report.hpp"
#include "report/month_verdict.hpp"
#include "store/connection.hpp"
#include "store/export_identity.hpp"

namespace tavrolin {

// "complete", "without_previous", "cut_short", "next_lacking", "not_opened", "bad_export".
std::string_view verdict_name(MonthEnd end);

// A computed month, as it is written. Its closed days are its report's; none after a bad export.
struct MonthToStore {
  YearMonth month;
  MonthVerdict verdict;
  const MonthReport* report = nullptr;  // nullptr after a bad export
  std::span<const StationFigures> figures;
  std::span<const ExportIdentity> exports;  // those it was read from
  std::string_view diagnostics;             // its stderr lines
  std::string_view stored_at;               // when the run started, ISO 8601

  int days_closed() const { return report != nullptr ? report->days_summarised() : 0; }
};

struct WriteOutcome {
  // The store held more closed days of the month than the write: it was left as it was.
  bool kept = false;
  int stored_days = 0;  // the days the store holds of the month after the write
};

// A stored month as the history looks it up: whether its exports are unchanged decides whether
// it is read from the store.
struct StoredMonthEntry {
  YearMonth month;
  MonthVerdict verdict;
  int days_closed = 0;
  std::vector<ExportIdentity> exports;
};

// A stored month read back, as the month's pipeline computed it: its report holds the stations,
// the days with their daily values (from the month's packed days) and the configuration's details,
// but not the checks (whose findings the store keeps for queries) nor the averages; the figures are
// made again from the days over the calendar month (calendar_month_figures), as the history makes
// them.
struct StoredMonth {
  YearMonth month;
  MonthVerdict verdict;
  std::optional<MonthReport> report;  // nullopt after a bad export
  std::vector<StationFigures> figures;
  std::string diagnostics;
};

// A stored month as it is read while the store is held, its days still packed: unpack makes its
// days and figures apart from the store, so that months read one at a time are unpacked on many
// threads at once.
struct PackedMonth {
  StoredMonth month;   // its report without its days, and no figures yet
  std::string packed;  // its row of month_days; empty without a report
  std::string store;   // the store's name, for the messages
};

// The month with its days and figures. Throws StoreError for packed days it cannot read.
StoredMonth unpack(PackedMonth packed);

// A run that wrote to the store. Its options are stored without any password.
struct RunRecord {
  std::string started;  // ISO 8601, to the nanosecond
  std::string version;
  std::string options;
  std::optional<int> status;  // nullopt while it runs
  std::string message;        // its first stderr line; empty for none
};

class Store {
 public:
  // Makes the tables of an empty store, or checks the version of a store's schema. Throws
  // StoreError, also for a store of another version, which is never migrated.
  explicit Store(std::unique_ptr<Connection> connection);

  // The store that `url` names (see parse_store_url), a relative SQLite path in `folder`.
  static Store open(std::string_view url, std::string_view folder);

  // The store as messages name it, without a password.
  const std::string& name() const { return connection_->name(); }

  // Writes `month` in one transaction, its values bound from the month as they are. Throws
  // StoreError, the store left as it was.
  WriteOutcome write_month(const MonthToStore& month);

  // Every stored month in month order, with the identity of its exports. Throws StoreError.
  std::vector<StoredMonthEntry> stored_months();

  // The stored month, or nullopt when the store has none. Throws StoreError.
  std::optional<StoredMonth> read_month(YearMonth month);
  // The same, its days left packed (see unpack).
  std::optional<PackedMonth> read_packed_month(YearMonth month);

  // Writes (or updates, by its start and options) the record of a run. Throws StoreError.
  void write_run(const RunRecord& run);

 private:
  std::unique_ptr<Connection> connection_;
};

}  // namespace tavrolin
