#pragma once

// The exports of a run over many months, each opened once for all the months that read it: the
// month before's last evening, the month's own records and the month after's first night are
// read from the one descriptor, each reader at its own place, and the export is closed once the
// last month that reads it is done.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "base/system_calls.hpp"
#include "export/export_file.hpp"

namespace tavrolin {

class SharedExports {
 public:
  explicit SharedExports(SystemCalls& calls) : calls_(calls) {}

  // `path` will be read by `readers` more months, each of which calls done() once.
  void expect(const std::string& path, std::size_t readers = 1);

  // A reader of `path` from its start, opened at the first reader's asking; its opening as it
  // went then, a failure included. Safe on several threads at once.
  ExportFile open(const std::string& path);

  // One month that reads `path` is done: after the last one expected the export is closed (its
  // readers, if any still stand, keep it open until they go).
  void done(const std::string& path);

 private:
  struct Entry {
    std::size_t readers = 0;  // months expected, not done yet
    std::optional<OpenedExport> opened;
  };

  SystemCalls& calls_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace tavrolin
