#pragma once

// The months of a history run kept in a store: a month whose exports are unchanged since it was
// stored is read from the store, any other is walked from its exports and stored. While a month
// is walked its exports are hashed on a thread beside it; it is written as it is handed on, on
// the thread that hands the months on in order (keep), which waits for them while the workers
// walk the next ones, or on the thread that walked it when a few already wait for that; its
// values are bound from the month itself: no copy of its rows waits anywhere. The store is used by
// one thread at a time; a failure of it is kept, to be told once, and the months go on from their
// exports.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/system_calls.hpp"
#include "base/thread_budget.hpp"
#include "history/months.hpp"
#include "store/store.hpp"

namespace tavrolin {

// The paths of the exports a month is read from: the previous month's, its own, the next one's.
using ExportPaths = std::function<std::vector<std::string>(YearMonth)>;

class StoredMonths {
 public:
  // `open` gives the store (it may throw StoreError); `walk` computes a month from its exports.
  // `stored_at` is when the run started, ISO 8601. The hashing beside each walk takes its thread
  // from `budget`.
  StoredMonths(const std::function<Store()>& open, ExportPaths exports_of, MonthSource walk,
               std::string stored_at, SystemCalls& calls, ThreadBudget& budget);
  StoredMonths(const StoredMonths&) = delete;
  StoredMonths& operator=(const StoredMonths&) = delete;
  ~StoredMonths() = default;

  // The month, from the store or from its exports; called on worker threads.
  ComputedMonth operator()(YearMonth month);

  // Writes `month` to the store when it was walked; one read from the store is left alone.
  // Called for each month as it is handed on, on one thread.
  void keep(const ComputedMonth& month);

  // The months of `months` that the store does not hold as their exports are now: those that
  // will be walked. Reads no export whose size and time are as stored.
  std::vector<YearMonth> to_walk(std::span<const YearMonth> months);

  // The store's first failure, "STORE: message"; empty when there was none.
  std::string failure();

 private:
  // The stored entry of `month` when its exports are as stored; nullptr otherwise.
  const StoredMonthEntry* unchanged_entry(YearMonth month, const std::vector<std::string>& paths);
  std::optional<ComputedMonth> from_store(YearMonth month, const std::vector<std::string>& paths);
  ComputedMonth walked(YearMonth month, const std::vector<std::string>& paths);
  std::vector<ExportIdentity> identities_beside(const std::vector<std::string>& paths,
                                                const std::function<void()>& walk);
  const std::optional<ExportIdentity>& identity_at(const std::string& path);
  void write(const ComputedMonth& month, std::span<const ExportIdentity> exports);
  void fail(const StoreError& error);

  ExportPaths exports_of_;
  MonthSource walk_;
  std::string stored_at_;
  SystemCalls& calls_;
  ThreadBudget& budget_;            // the hashing beside each walk
  mutable std::mutex store_mutex_;  // the store and its failure
  std::optional<Store> store_;
  std::atomic<bool> usable_ = true;         // false once the store failed or did not open
  std::map<int, StoredMonthEntry> stored_;  // by year * 100 + month
  std::string failure_;
  // Each export's identity, made once however many months are read from it.
  struct Identity {
    std::once_flag made;
    std::optional<ExportIdentity> identity;
  };
  std::mutex identities_mutex_;
  std::map<std::string, std::unique_ptr<Identity>, std::less<>> identities_;
  // The identities of the exports of each month walked and not yet kept, by year * 100 + month.
  std::mutex walked_mutex_;
  std::map<int, std::vector<ExportIdentity>> walked_;
};

}  // namespace tavrolin
