#include "history/stored_months.hpp"

#include <utility>

namespace tavrolin {

namespace {

int key_of(YearMonth month) {
  return month.year * 100 + month.month;
}

}  // namespace

StoredMonths::StoredMonths(const std::function<Store()>& open, ExportPaths exports_of,
                           MonthSource walk, std::string stored_at, SystemCalls& calls)
    : exports_of_(std::move(exports_of)),
      walk_(std::move(walk)),
      stored_at_(std::move(stored_at)),
      calls_(calls) {
  try {
    store_.emplace(open());
    for (StoredMonthEntry& entry : store_->stored_months()) {
      const int key = key_of(entry.month);
      stored_.emplace(key, std::move(entry));
    }
  } catch (const StoreError& error) {
    fail(error);
  }
}

ComputedMonth StoredMonths::operator()(YearMonth month) {
  const std::vector<std::string> paths = exports_of_(month);
  if (std::optional<ComputedMonth> stored = from_store(month, paths)) return std::move(*stored);
  return walked(month, paths);
}

std::string StoredMonths::failure() const {
  const std::lock_guard lock(store_mutex_);
  return failure_;
}

std::vector<YearMonth> StoredMonths::to_walk(std::span<const YearMonth> months) {
  std::vector<YearMonth> walked;
  for (const YearMonth month : months) {
    if (unchanged_entry(month, exports_of_(month)) == nullptr) walked.push_back(month);
  }
  return walked;
}

const StoredMonthEntry* StoredMonths::unchanged_entry(YearMonth month,
                                                      const std::vector<std::string>& paths) {
  const StoredMonthEntry* entry = nullptr;
  {
    const std::lock_guard lock(store_mutex_);
    if (!store_) return nullptr;
    const auto found = stored_.find(key_of(month));
    if (found == stored_.end()) return nullptr;
    entry = &found->second;  // the map does not change after the constructor
  }
  return exports_unchanged(entry->exports, paths, calls_) ? entry : nullptr;
}

std::optional<ComputedMonth> StoredMonths::from_store(YearMonth month,
                                                      const std::vector<std::string>& paths) {
  if (unchanged_entry(month, paths) == nullptr) return std::nullopt;
  const std::lock_guard lock(store_mutex_);
  if (!store_) return std::nullopt;
  try {
    std::optional<StoredMonth> stored = store_->read_month(month);
    if (!stored) return std::nullopt;
    return ComputedMonth{month, std::move(stored->verdict), std::move(stored->report),
                         std::move(stored->figures), std::move(stored->diagnostics)};
  } catch (const StoreError& error) {
    fail(error);
    return std::nullopt;
  }
}

ComputedMonth StoredMonths::walked(YearMonth month, const std::vector<std::string>& paths) {
  // Taken before the walk: an export changed meanwhile is stored with the identity it had, and
  // is walked again next time.
  std::vector<ExportIdentity> exports;
  for (const std::string& path : paths) {
    if (const std::optional<ExportIdentity>& identity = identity_at(path)) {
      exports.push_back(*identity);
    }
  }
  ComputedMonth computed = walk_(month);
  const std::lock_guard lock(store_mutex_);
  if (!store_) return computed;
  try {
    store_->write_month({month, computed.verdict, computed.report ? &*computed.report : nullptr,
                         computed.figures, exports, computed.diagnostics, stored_at_});
  } catch (const StoreError& error) {
    fail(error);
  }
  return computed;
}

const std::optional<ExportIdentity>& StoredMonths::identity_at(const std::string& path) {
  Identity* identity = nullptr;
  {
    const std::lock_guard lock(identities_mutex_);
    std::unique_ptr<Identity>& slot = identities_[path];
    if (!slot) slot = std::make_unique<Identity>();
    identity = slot.get();
  }
  std::call_once(identity->made, [&] { identity->identity = tavrolin::identity_at(path, calls_); });
  return identity->identity;
}

void StoredMonths::fail(const StoreError& error) {
  // Told once: the months go on from their exports, and the store is left alone.
  if (failure_.empty()) failure_ = error.what();
  store_.reset();
}

}  // namespace tavrolin
