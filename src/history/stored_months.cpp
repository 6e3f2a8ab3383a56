#include "history/stored_months.hpp"

#include <system_error>
#include <utility>

namespace tavrolin {

namespace {

// The months walked that may wait to be written as they are handed on: a month walked while as
// many wait is written on the thread that walked it. The hand-on thread writes while the
// workers walk, but when it falls behind (a checkpoint of the store, a processor taken by
// another program) the months done pile up behind it, each a megabyte or two, up to all that
// the workers may compute ahead; the walks then wait for the writes instead. Five years of
// twenty stations on fifteen processors: with 2 the walks waited for each other's writes and
// the run took 0.66 s, with 4 0.62 s at a peak of 61 MiB, with 8 0.61 s at 64 MiB.
constexpr std::size_t kWaitingWrites = 4;

int key_of(YearMonth month) {
  return month.year * 100 + month.month;
}

}  // namespace

StoredMonths::StoredMonths(const std::function<Store()>& open, ExportPaths exports_of,
                           MonthSource walk, std::string stored_at, SystemCalls& calls,
                           ThreadBudget& budget)
    : exports_of_(std::move(exports_of)),
      walk_(std::move(walk)),
      stored_at_(std::move(stored_at)),
      calls_(calls),
      budget_(budget) {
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

std::string StoredMonths::failure() {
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
  // Without the store's lock, which a write holds: the map does not change after the
  // constructor.
  if (!usable_) return nullptr;
  const auto found = stored_.find(key_of(month));
  if (found == stored_.end()) return nullptr;
  const StoredMonthEntry* const entry = &found->second;
  return exports_unchanged(entry->exports, paths, calls_) ? entry : nullptr;
}

std::optional<ComputedMonth> StoredMonths::from_store(YearMonth month,
                                                      const std::vector<std::string>& paths) {
  if (unchanged_entry(month, paths) == nullptr) return std::nullopt;
  std::optional<PackedMonth> packed;
  {
    const std::lock_guard lock(store_mutex_);
    if (!store_) return std::nullopt;
    try {
      packed = store_->read_packed_month(month);
    } catch (const StoreError& error) {
      fail(error);
      return std::nullopt;
    }
  }
  if (!packed) return std::nullopt;
  try {
    // Apart from the store, which the other months' reads take meanwhile.
    StoredMonth stored = unpack(std::move(*packed));
    return ComputedMonth{month, std::move(stored.verdict), std::move(stored.report),
                         std::move(stored.figures), std::move(stored.diagnostics)};
  } catch (const StoreError& error) {
    const std::lock_guard lock(store_mutex_);
    fail(error);
    return std::nullopt;
  }
}

ComputedMonth StoredMonths::walked(YearMonth month, const std::vector<std::string>& paths) {
  ComputedMonth computed;
  std::vector<ExportIdentity> exports = identities_beside(paths, [&] { computed = walk_(month); });
  if (!usable_) return computed;
  {
    const std::lock_guard lock(walked_mutex_);
    if (walked_.size() < kWaitingWrites) {
      walked_.insert_or_assign(key_of(month), std::move(exports));
      return computed;
    }
  }
  // The hand-on thread is behind with its writes: this month is written here, rather than held
  // for it beside those already waiting.
  write(computed, exports);
  return computed;
}

void StoredMonths::keep(const ComputedMonth& month) {
  std::vector<ExportIdentity> exports;
  {
    const std::lock_guard lock(walked_mutex_);
    const auto found = walked_.find(key_of(month.month));
    if (found == walked_.end()) return;
    exports = std::move(found->second);
    walked_.erase(found);
  }
  write(month, exports);
}

void StoredMonths::write(const ComputedMonth& month, std::span<const ExportIdentity> exports) {
  const std::lock_guard lock(store_mutex_);
  if (!store_) return;
  try {
    store_->write_month({month.month, month.verdict, month.report ? &*month.report : nullptr,
                         month.figures, exports, month.diagnostics, stored_at_});
  } catch (const StoreError& error) {
    fail(error);
  }
}

std::vector<ExportIdentity> StoredMonths::identities_beside(const std::vector<std::string>& paths,
                                                            const std::function<void()>& walk) {
  // An identity is kept only when the export's size and time before the walk, when it was
  // hashed and after the walk are the same, so that its SHA-256 is of the bytes the walk read.
  // One changed meanwhile is left out: the month is walked again the next time.
  std::vector<std::optional<FileStamp>> before;
  before.reserve(paths.size());
  for (const std::string& path : paths) before.push_back(stamp_at(path, calls_));
  const auto hash = [this, &paths] {
    std::vector<const std::optional<ExportIdentity>*> identities;
    identities.reserve(paths.size());
    for (const std::string& path : paths) identities.push_back(&identity_at(path));
    return identities;
  };
  // Without a thread free, the hashes after the walk.
  WorkAside<std::vector<const std::optional<ExportIdentity>*>> beside(budget_, hash);
  walk();  // should it throw, the hashing is waited for as `beside` ends
  const std::vector<const std::optional<ExportIdentity>*> hashed = beside.get();
  std::vector<ExportIdentity> exports;
  for (std::size_t p = 0; p < paths.size(); ++p) {
    const std::optional<ExportIdentity>& identity = *hashed[p];
    if (identity && before[p] == stamp_of(*identity) && stamp_at(paths[p], calls_) == before[p]) {
      exports.push_back(*identity);
    }
  }
  return exports;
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
  usable_ = false;
}

}  // namespace tavrolin
