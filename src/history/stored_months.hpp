#pragma once

// The months of a history run kept in a store: a month whose exports are unchanged since it was
// stored is read from the store, any other is walked from its exports and stored. While a month
// is walked its exports are hashed on a thread beside it, and its rows are written on a thread of
// the store's own while the next months are walked. The store is used by one thread at a time;
// a failure of it is kept, to be told once, and the months go on from their exports.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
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
  // `stored_at` is when the run started, ISO 8601.
  // Its writer's thread and the hashing beside each walk come from `budget`.
  StoredMonths(const std::function<Store()>& open, ExportPaths exports_of, MonthSource walk,
               std::string stored_at, SystemCalls& calls, ThreadBudget& budget);
  // Once every month walked is written.
  ~StoredMonths();
  StoredMonths(const StoredMonths&) = delete;
  StoredMonths& operator=(const StoredMonths&) = delete;

  // The month, from the store or from its exports; called on worker threads.
  ComputedMonth operator()(YearMonth month);

  // The months of `months` that the store does not hold as their exports are now: those that
  // will be walked. Reads no export whose size and time are as stored.
  std::vector<YearMonth> to_walk(std::span<const YearMonth> months);

  // The store's first failure, "STORE: message", once every month walked is written; empty
  // when there was none.
  std::string failure();

 private:
  // The stored entry of `month` when its exports are as stored; nullptr otherwise.
  const StoredMonthEntry* unchanged_entry(YearMonth month, const std::vector<std::string>& paths);
  std::optional<ComputedMonth> from_store(YearMonth month, const std::vector<std::string>& paths);
  ComputedMonth walked(YearMonth month, const std::vector<std::string>& paths);
  std::vector<ExportIdentity> identities_beside(const std::vector<std::string>& paths,
                                                const std::function<void()>& walk);
  const std::optional<ExportIdentity>& identity_at(const std::string& path);
  void to_write(MonthRowsHandle rows);
  void write_months();
  void write(const MonthRows& rows);
  void finish_writes();
  void fail(const StoreError& error);

  ExportPaths exports_of_;
  MonthSource walk_;
  std::string stored_at_;
  SystemCalls& calls_;
  ThreadBudget& budget_;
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
  // The months walked, their rows made, that wait for the writer; a few at most.
  std::mutex writes_mutex_;
  std::condition_variable writes_changed_;
  std::deque<MonthRowsHandle> writes_;
  bool no_more_writes_ = false;
  ThreadShare writer_share_;  // outlives the writer
  std::thread writer_;        // none when the store did not open, or no thread could be had
};

}  // namespace tavrolin
