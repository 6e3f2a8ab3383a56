#pragma once

// The writer of the summary file: a complete summary or none, never a half-written one; and how
// many days the summary in place holds, so that a run can leave a fuller one where it is.

#include <string>
#include <string_view>

#include "base/system_calls.hpp"

namespace tavrolin {

// Writes the summary through a temporary file in the same folder, renamed over the final name
// only once complete and synced, so that a summary is never left empty or half written and an
// earlier one stays as it was on a failure.
//
// The temporary file has no name while it is written (O_TMPFILE) and gets one only just before
// the rename, so that a run killed while writing leaves nothing behind. Where the file system
// cannot do that, it is a named file. Either way it is locked (flock) while it has a name, and
// every writer first removes the temporary files of its summary that no live writer holds.
class SummaryWriter {
 public:
  // Creates the temporary file beside `final_path`. Throws RunError when it cannot; its messages
  // call the file `what` ("cannot write the summary").
  explicit SummaryWriter(std::string final_path, SystemCalls& calls = operating_system(),
                         std::string what = "the summary");
  // Removes the temporary file unless commit() succeeded.
  ~SummaryWriter();
  SummaryWriter(const SummaryWriter&) = delete;
  SummaryWriter& operator=(const SummaryWriter&) = delete;

  // The temporary file's name; empty while it has none.
  const std::string& temp_path() const { return temp_path_; }

  // A name under which a library that opens files itself can write the temporary file: the
  // descriptor's link in /proc while the file has no name, and its temporary name otherwise,
  // which it is given first where /proc is not mounted. Throws RunError when it cannot be named.
  std::string path_to_reopen();

  // Appends `line` and CR LF. Throws RunError on a write error.
  void write_line(std::string_view line);
  // Appends `text` as it is, its line ends its own. Throws RunError on a write error.
  void write_text(std::string_view text);
  // Hands the bytes written so far to the file and asks for their writeback to start, so that
  // the next sync of any file or folder of the file system is likely to carry them too, and
  // commit()'s own sync then waits for little. Only a hint: a failure is passed over, and
  // commit() syncs all the same.
  void start_writeback();
  // Whether commit() syncs the folder after the rename, or leaves it to the caller, who renames
  // several files into it and syncs it once (sync_folder_of).
  enum class FolderSync { Now, Later };
  // Flushes and syncs the file, names it and renames it over the final name, then syncs the
  // folder, which makes the rename survive a crash. Throws RunError, also when only the folder's
  // sync failed, the file being in place.
  void commit(FolderSync folder = FolderSync::Now);

 private:
  bool open_unnamed();
  void open_named();
  void lock_or_fail();
  // Removes the temporary file while it is still locked, closes it and throws the failure to
  // create it, of `error`.
  [[noreturn]] void give_up(int error);
  void give_name();
  void flush_pending();
  void write_bytes(std::string_view bytes);

  SystemCalls& calls_;
  std::string final_path_;
  std::string what_;
  std::string temp_path_;
  int fd_ = -1;
  std::string pending_;  // bytes not yet handed to the file
  bool committed_ = false;
};

// The day lines of the summary at `path`: its lines after the header's, 0 when there is no file
// there. A line ends at CR LF, a lone LF or a lone CR, and a last line without an end counts
// too. Read through one fixed buffer, never whole. Throws RunError when the file is there but
// cannot be read, or is no regular file (a folder, a FIFO, a device such as /dev/zero, which
// would never end): what it holds is then unknown, and it must not be replaced unseen.
long summary_days_in_place(const std::string& path, SystemCalls& calls = operating_system());

// Syncs the folder of the file `path`, so that the renames into it survive a crash. Throws RunError
// naming `path` when the folder does not open or sync: the file is in place, but a crash could
// still take it back to the one before.
void sync_folder_of(const std::string& path, SystemCalls& calls = operating_system());

}  // namespace tavrolin
