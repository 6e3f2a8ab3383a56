#include "summary/summary_writer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/integer.hpp"
#include "base/path.hpp"
#include "base/run_error.hpp"
#include "summary/summary_table.hpp"

namespace tavrolin {

namespace {

// Large enough that a month's summary goes out in one or two write() calls.
constexpr std::size_t kFlushThreshold = std::size_t{64} * 1024;
constexpr int kMaxNameAttempts = 100;
// The summary in place is read this much at a time.
constexpr std::size_t kReadSize = std::size_t{64} * 1024;
constexpr std::string_view kTempSuffix = ".tmp";

[[noreturn]] void fail(const std::string& what, int error, const std::string& path) {
  throw RunError(what + ": " + std::system_category().message(error), path);
}

// ".<summary name>.": every temporary file of that summary begins so.
std::string temp_prefix_for(const std::string& final_path) {
  return '.' + std::string(base_name_of(final_path)) + '.';
}

// A hidden name beside the summary, unique to this process; `attempt` varies it when a file of
// that name is left over from elsewhere.
std::string temp_name_for(const std::string& final_path, int attempt) {
  std::string name = folder_of(final_path) + temp_prefix_for(final_path) +
                     std::to_string(static_cast<long>(getpid()));
  if (attempt > 0) name += '-' + std::to_string(attempt);
  return name + std::string(kTempSuffix);
}

// The link in /proc through which the file open on `fd` can be named or opened again.
std::string proc_link_of(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, is_digit);
}

// "<prefix><pid>.tmp" or "<prefix><pid>-<attempt>.tmp", as temp_name_for() makes them.
bool is_temp_name(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() + kTempSuffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(kTempSuffix)) {
    return false;
  }
  name.remove_prefix(prefix.size());
  name.remove_suffix(kTempSuffix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return all_digits(name);
  return all_digits(name.substr(0, dash)) && all_digits(name.substr(dash + 1));
}

// Whether `path` still names the file open on `fd`: a cleaner may have removed it between its
// creation and its lock. Unknown, with errno set, when the status of either cannot be had.
enum class Naming { Named, Removed, Unknown };
Naming naming_of(int fd, const std::string& path, SystemCalls& calls) {
  struct stat opened {};
  struct stat named {};
  if (retry_interrupted([&] { return calls.fstat(fd, &opened); }) != 0) return Naming::Unknown;
  if (retry_interrupted([&] { return calls.lstat(path.c_str(), &named); }) != 0) {
    return errno == ENOENT ? Naming::Removed : Naming::Unknown;
  }
  const bool same = opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  return same ? Naming::Named : Naming::Removed;
}

// Removes `path`; a failure leaves the file, which the next run's cleaning removes.
void remove_file(const std::string& path, SystemCalls& calls) {
  retry_interrupted([&] { return calls.unlink(path.c_str()); });
}

// A temporary file that nobody holds locked belongs to a run that has ended without removing
// it. The lock taken here keeps a live writer from being removed under its feet.
void remove_if_unlocked(const std::string& path, SystemCalls& calls) {
  const int fd = retry_interrupted(
      [&] { return calls.open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0); });
  if (fd < 0) return;
  if (retry_interrupted([&] { return calls.flock(fd, LOCK_EX | LOCK_NB); }) == 0 &&
      naming_of(fd, path, calls) == Naming::Named) {
    remove_file(path, calls);
  }
  calls.close(fd);
}

// Hands every byte to the file, going on after a partial write or an interrupted call.
// Returns 0 or the errno of the failure.
int write_all(SystemCalls& calls, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written =
        retry_interrupted([&] { return calls.write(fd, bytes.data(), bytes.size()); });
    if (written < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Counts lines across the pieces of a file read in turn, a CR LF cut between two pieces
// included.
class LineCounter {
 public:
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\r' || (c == '\n' && !after_cr_)) ++ended_;
      after_cr_ = c == '\r';
      in_line_ = c != '\r' && c != '\n';
    }
  }
  long lines() const { return ended_ + (in_line_ ? 1 : 0); }

 private:
  long ended_ = 0;
  bool after_cr_ = false;
  bool in_line_ = false;
};

// Removes the temporary files of the summary `final_path` that no live writer holds locked. A
// folder that cannot be read through leaves them to the next run: they hold no summary.
void remove_stale_temp_files(const std::string& final_path, SystemCalls& calls) {
  const std::string folder_path = folder_of(final_path);
  DIR* const folder = retry_interrupted([&] { return calls.opendir(folder_path.c_str()); });
  if (folder == nullptr) return;
  const std::string prefix = temp_prefix_for(final_path);
  while (const dirent* entry = retry_interrupted([&] { return calls.readdir(folder); })) {
    if (is_temp_name(entry->d_name, prefix)) remove_if_unlocked(folder_path + entry->d_name, calls);
  }
  calls.closedir(folder);
}

}  // namespace

long summary_days_in_place(const std::string& path, SystemCalls& calls) {
  const std::string what = "cannot read the summary";
  std::vector<char> buffer(kReadSize);
  const int fd = open_to_read(path.c_str(), calls);
  if (fd < 0) {
    if (errno == ENOENT) return 0;
    fail(what, errno, path);
  }
  struct stat status {};
  if (retry_interrupted([&] { return calls.fstat(fd, &status); }) != 0) {
    const int error = errno;
    calls.close(fd);
    fail(what, error, path);
  }
  if (const std::string_view kind = special_file_kind(status.st_mode); !kind.empty()) {
    calls.close(fd);
    throw RunError(what + ": not a regular file: " + std::string(kind), path);
  }
  LineCounter counter;
  for (;;) {
    const ssize_t count =
        retry_interrupted([&] { return calls.read(fd, buffer.data(), buffer.size()); });
    if (count < 0) {
      const int error = errno;
      calls.close(fd);
      fail(what, error, path);
    }
    if (count == 0) break;
    counter.add({buffer.data(), static_cast<std::size_t>(count)});
  }
  calls.close(fd);
  return std::max(0L, counter.lines() - SummaryTable::kHeaderLines);
}

void sync_folder_of(const std::string& path, SystemCalls& calls) {
  const std::string what = "in place, but its folder did not sync";
  const std::string folder = folder_of(path);
  const int fd = retry_interrupted(
      [&] { return calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (fd < 0) fail(what, errno, path);
  if (retry_interrupted([&] { return calls.fsync(fd); }) != 0) {
    const int error = errno;
    calls.close(fd);
    fail(what, error, path);
  }
  calls.close(fd);
}

SummaryWriter::SummaryWriter(std::string final_path, SystemCalls& calls, std::string what)
    : calls_(calls), final_path_(std::move(final_path)), what_(std::move(what)) {
  remove_stale_temp_files(final_path_, calls_);
  if (!open_unnamed()) open_named();
}

SummaryWriter::~SummaryWriter() {
  // Removed while still locked, so that no cleaner ever sees it unlocked.
  if (!committed_ && !temp_path_.empty()) remove_file(temp_path_, calls_);
  if (fd_ >= 0) calls_.close(fd_);
}

// False when the file system has no unnamed files; throws on any other failure.
bool SummaryWriter::open_unnamed() {
  const std::string folder = folder_of(final_path_);
  fd_ = retry_interrupted(
      [&] { return calls_.open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
  if (fd_ < 0) {
    const int error = errno;
    // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system without it.
    if (error == EOPNOTSUPP || error == EISDIR) return false;
    fail("cannot create " + what_, error, final_path_);
  }
  lock_or_fail();
  return true;
}

void SummaryWriter::open_named() {
  int error = EEXIST;
  for (int attempt = 0; attempt < kMaxNameAttempts && error == EEXIST; ++attempt) {
    const std::string name = temp_name_for(final_path_, attempt);
    fd_ = retry_interrupted(
        [&] { return calls_.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd_ < 0) {
      error = errno;
      continue;
    }
    temp_path_ = name;
    lock_or_fail();
    const Naming naming = naming_of(fd_, temp_path_, calls_);
    if (naming == Naming::Named) return;
    // Not told whether it is still named: not left behind under that name.
    if (naming == Naming::Unknown) give_up(errno);
    // Removed by a cleaner before the lock: start again under the next name.
    calls_.close(std::exchange(fd_, -1));
    temp_path_.clear();
  }
  fail("cannot create " + what_, error, final_path_);
}

void SummaryWriter::lock_or_fail() {
  if (retry_interrupted([&] { return calls_.flock(fd_, LOCK_EX); }) == 0) return;
  give_up(errno);
}

void SummaryWriter::give_up(int error) {
  if (!temp_path_.empty()) remove_file(temp_path_, calls_);
  calls_.close(std::exchange(fd_, -1));
  temp_path_.clear();
  fail("cannot create " + what_, error, final_path_);
}

// Links the unnamed file into the folder under a temporary name: through /proc, which needs no
// privilege, or, where /proc is not mounted, by the descriptor itself.
void SummaryWriter::give_name() {
  const std::string by_proc = proc_link_of(fd_);
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const std::string name = temp_name_for(final_path_, attempt);
    int linked = retry_interrupted([&] {
      return calls_.linkat(AT_FDCWD, by_proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    });
    if (linked != 0 && errno == ENOENT) {
      linked = retry_interrupted(
          [&] { return calls_.linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH); });
    }
    if (linked == 0) {
      temp_path_ = name;
      return;
    }
    const int error = errno;
    if (error != EEXIST) fail("cannot write " + what_, error, final_path_);
  }
  fail("cannot write " + what_, EEXIST, final_path_);
}

std::string SummaryWriter::path_to_reopen() {
  if (fd_ < 0) throw RunError(what_ + " is already closed", final_path_);
  if (!temp_path_.empty()) return temp_path_;
  std::string by_proc = proc_link_of(fd_);
  if (calls_.access(by_proc.c_str(), W_OK) == 0) return by_proc;
  give_name();
  return temp_path_;
}

void SummaryWriter::write_line(std::string_view line) {
  if (fd_ < 0) throw RunError(what_ + " is already closed", final_path_);
  // A long line (a station name of megabytes) goes to the file as it is, without a copy.
  if (line.size() >= kFlushThreshold) {
    write_text(line);
    write_text("\r\n");
    return;
  }
  naming_out_of_memory(final_path_, [&] {
    // Room for the line end too: appending it to a long line would double the buffer.
    pending_.reserve(pending_.size() + line.size() + 2);
    pending_ += line;
    pending_ += "\r\n";
  });
  if (pending_.size() >= kFlushThreshold) flush_pending();
}

void SummaryWriter::write_text(std::string_view text) {
  if (fd_ < 0) throw RunError(what_ + " is already closed", final_path_);
  // A long text goes to the file as it is, without a copy into the pending bytes.
  if (text.size() >= kFlushThreshold) {
    flush_pending();
    write_bytes(text);
    return;
  }
  naming_out_of_memory(final_path_, [&] { pending_ += text; });
  if (pending_.size() >= kFlushThreshold) flush_pending();
}

void SummaryWriter::flush_pending() {
  write_bytes(pending_);
  pending_.clear();
}

void SummaryWriter::write_bytes(std::string_view bytes) {
  // A write that runs out of memory names this file, as one that fails does.
  const int error =
      naming_out_of_memory(final_path_, [&] { return write_all(calls_, fd_, bytes); });
  if (error != 0) fail("cannot write " + what_, error, final_path_);
}

void SummaryWriter::start_writeback() {
  if (fd_ < 0) throw RunError(what_ + " is already closed", final_path_);
  flush_pending();
  calls_.sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void SummaryWriter::commit(FolderSync folder) {
  if (fd_ < 0) throw RunError(what_ + " is already closed", final_path_);
  flush_pending();
  if (retry_interrupted([&] { return calls_.fsync(fd_); }) != 0) {
    const int error = errno;
    fail("cannot write " + what_, error, final_path_);
  }
  if (temp_path_.empty()) give_name();
  if (retry_interrupted([&] { return calls_.rename(temp_path_.c_str(), final_path_.c_str()); }) !=
      0) {
    const int error = errno;
    fail("cannot replace " + what_, error, final_path_);
  }
  committed_ = true;
  // Closed only now, so that the lock covers the file as long as it has a temporary name. Its
  // data is synced and in place, so a failing close loses nothing; it is not retried, since on
  // Linux the descriptor is released even when close() fails.
  calls_.close(std::exchange(fd_, -1));
  if (folder == FolderSync::Now) sync_folder_of(final_path_, calls_);
}

}  // namespace tavrolin
