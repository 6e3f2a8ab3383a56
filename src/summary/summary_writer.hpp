#pragma once

#include <string>
#include <string_view>

namespace tavrolin {

// Writes the summary through a temporary file in the same folder, renamed over the final name
// only once complete and flushed, so that a summary is never left empty or half written and an
// earlier one stays as it was on a failure.
class SummaryWriter {
 public:
  // Creates the temporary file beside `final_path`. Throws RunError when it cannot.
  explicit SummaryWriter(std::string final_path);
  // Removes the temporary file unless commit() succeeded.
  ~SummaryWriter();
  SummaryWriter(const SummaryWriter&) = delete;
  SummaryWriter& operator=(const SummaryWriter&) = delete;

  const std::string& temp_path() const { return temp_path_; }
  const std::string& final_path() const { return final_path_; }

  // Appends `line` and CR LF. Throws RunError on a write error.
  void write_line(std::string_view line);
  // Flushes, syncs and closes the file, then renames it over the final name. Throws RunError.
  void commit();

 private:
  void flush_pending();

  std::string final_path_;
  std::string temp_path_;
  int fd_ = -1;
  std::string pending_;  // bytes not yet handed to the file
  bool committed_ = false;
};

}  // namespace tavrolin
