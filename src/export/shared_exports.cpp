/*
 * Keeps one opening per path in a map, under one mutex, until its count of expected months is
 * zero.
 */
#include "export/shared_exports.hpp"

namespace tavrolin {

void SharedExports::expect(const std::string& path, std::size_t readers) {
  const std::lock_guard lock(mutex_);
  entries_[path].readers += readers;
}

ExportFile SharedExports::open(const std::string& path) {
  const std::lock_guard lock(mutex_);
  Entry& entry = entries_[path];
  if (!entry.opened) entry.opened = open_export(path, calls_);
  return ExportFile(path, *entry.opened);
}

void SharedExports::done(const std::string& path) {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(path);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  // Zero here when open() made the entry without expect(): the unsigned count must not wrap.
  if (entry.readers > 0) --entry.readers;
  if (entry.readers == 0) entries_.erase(found);
}

}  // namespace tavrolin
