#pragma once

// System calls that fail on demand: the N-th call of one kind fails with a chosen errno, or a read
// or a write runs out of memory, and unnamed files can be refused as a file system without
// O_TMPFILE does.

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/system_calls.hpp"

namespace tavrolin::test {

enum class Call {
  Open,
  Write,
  Read,
  Fsync,
  SyncFileRange,
  Close,
  Flock,
  Linkat,
  Rename,
  Unlink,
  Isatty,
  Tcgetattr,
  Tcsetattr,
  Pread,
  Fstat,
  Stat,
  Lstat,
  Fcntl,
  Opendir,
  Readdir,
  Closedir,
  Access
};
inline constexpr std::size_t kCallKinds = 22;

inline std::string_view call_name(Call kind) {
  constexpr std::array<std::string_view, kCallKinds> names = {
      "open",   "write",  "read",    "fsync",     "sync_file_range", "close", "flock", "linkat",
      "rename", "unlink", "isatty",  "tcgetattr", "tcsetattr",       "pread", "fstat", "stat",
      "lstat",  "fcntl",  "opendir", "readdir",   "closedir",        "access"};
  return names[static_cast<std::size_t>(kind)];
}

// Passes every call on to `real`, except the one it was told to fail, which does nothing and
// returns -1 (or a null pointer) with the errno given. A failing EINTR thus stands for a call
// interrupted before it did anything.
//
// The reading-ahead workers read through it on their own threads: the counts are atomic, so
// that every call is counted once and exactly one call is the N-th. Which of the workers' preads
// that is, and so where in the file it falls, is up to the threads' timing.
class FaultyCalls : public SystemCalls {
 public:
  explicit FaultyCalls(SystemCalls& real = operating_system()) : real_(real) {}

  // Fails the `nth` call of `kind` (counted from 1) and the `times` - 1 calls after it with
  // `error`. Set before the calls are made.
  void fail(Call kind, int nth, int error, int times = 1) {
    fail_kind_ = kind;
    fail_nth_ = nth;
    fail_error_ = error;
    fail_times_ = times;
  }
  // The `nth` read or write (counted from 1, `kind` being Call::Read, Call::Pread or Call::Write)
  // throws std::bad_alloc instead, as though the run ran out of memory while it read or wrote that
  // file. Only those: the others are made in destructors too; and preads only where no reader
  // reads ahead on threads of its own, whose preads are not the walk's. With `path`, only the calls
  // on the descriptors that open() gave for it count, over all of them, whichever threads make
  // them. Set before the calls are made.
  void run_out_of_memory(Call kind, int nth, std::string path = {}) {
    out_of_memory_kind_ = kind;
    out_of_memory_nth_ = nth;
    out_of_memory_path_ = std::move(path);
  }
  // Opens with O_TMPFILE fail with `error`: EOPNOTSUPP on a file system without unnamed files,
  // EISDIR on a kernel without them.
  void refuse_unnamed_files(int error = EOPNOTSUPP) { refuse_unnamed_ = error; }
  // Each write hands over at most `bytes`, as a pipe or a file system under pressure may.
  void limit_writes(std::size_t bytes) { write_limit_ = bytes; }
  int count(Call kind) const { return counts_[static_cast<std::size_t>(kind)]; }
  // How many calls were failed as fail() asked.
  int failed() const { return failed_; }

  int open(const char* path, int flags, mode_t mode) override {
    if (fails(Call::Open)) return -1;
    if (refuse_unnamed_ != 0 && (flags & O_TMPFILE) == O_TMPFILE) return failure(refuse_unnamed_);
    const int fd = real_.open(path, flags, mode);
    if (fd >= 0 && !out_of_memory_path_.empty() && out_of_memory_path_ == path) {
      const std::lock_guard lock(mutex_);
      out_of_memory_fds_.insert(fd);
    }
    return fd;
  }
  ssize_t write(int fd, const void* bytes, std::size_t count) override {
    const int nth = counted(Call::Write);
    if (fails_at(Call::Write, nth)) return -1;
    runs_out_of_memory_at(Call::Write, fd, nth);
    return real_.write(fd, bytes, std::min(count, write_limit_));
  }
  ssize_t read(int fd, void* bytes, std::size_t count) override {
    const int nth = counted(Call::Read);
    if (fails_at(Call::Read, nth)) return -1;
    runs_out_of_memory_at(Call::Read, fd, nth);
    return real_.read(fd, bytes, count);
  }
  ssize_t pread(int fd, void* bytes, std::size_t count, off_t offset) override {
    const int nth = counted(Call::Pread);
    if (fails_at(Call::Pread, nth)) return -1;
    runs_out_of_memory_at(Call::Pread, fd, nth);
    return real_.pread(fd, bytes, count, offset);
  }
  int fstat(int fd, struct stat* status) override {
    return fails(Call::Fstat) ? -1 : real_.fstat(fd, status);
  }
  int stat(const char* path, struct stat* status) override {
    return fails(Call::Stat) ? -1 : real_.stat(path, status);
  }
  int lstat(const char* path, struct stat* status) override {
    return fails(Call::Lstat) ? -1 : real_.lstat(path, status);
  }
  int access(const char* path, int mode) override {
    return fails(Call::Access) ? -1 : real_.access(path, mode);
  }
  int fcntl(int fd, int command, int argument) override {
    return fails(Call::Fcntl) ? -1 : real_.fcntl(fd, command, argument);
  }
  int fsync(int fd) override { return fails(Call::Fsync) ? -1 : real_.fsync(fd); }
  int sync_file_range(int fd, off_t offset, off_t count, unsigned flags) override {
    return fails(Call::SyncFileRange) ? -1 : real_.sync_file_range(fd, offset, count, flags);
  }
  int close(int fd) override {
    if (!out_of_memory_path_.empty()) {
      const std::lock_guard lock(mutex_);
      out_of_memory_fds_.erase(fd);
    }
    // A failing close still releases the descriptor, as on Linux.
    if (fails(Call::Close)) {
      const int error = errno;
      real_.close(fd);
      return failure(error);
    }
    return real_.close(fd);
  }
  int flock(int fd, int operation) override {
    return fails(Call::Flock) ? -1 : real_.flock(fd, operation);
  }
  int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) override {
    return fails(Call::Linkat) ? -1 : real_.linkat(from_folder, from, to_folder, to, flags);
  }
  int rename(const char* from, const char* to) override {
    return fails(Call::Rename) ? -1 : real_.rename(from, to);
  }
  int unlink(const char* path) override { return fails(Call::Unlink) ? -1 : real_.unlink(path); }
  DIR* opendir(const char* path) override {
    return fails(Call::Opendir) ? nullptr : real_.opendir(path);
  }
  dirent* readdir(DIR* folder) override {
    return fails(Call::Readdir) ? nullptr : real_.readdir(folder);
  }
  int closedir(DIR* folder) override {
    // Like close, a failing closedir still releases the folder.
    if (fails(Call::Closedir)) {
      const int error = errno;
      real_.closedir(folder);
      return failure(error);
    }
    return real_.closedir(folder);
  }
  int isatty(int fd) override { return fails(Call::Isatty) ? 0 : real_.isatty(fd); }
  int tcgetattr(int fd, termios* settings) override {
    return fails(Call::Tcgetattr) ? -1 : real_.tcgetattr(fd, settings);
  }
  int tcsetattr(int fd, int when, const termios* settings) override {
    return fails(Call::Tcsetattr) ? -1 : real_.tcsetattr(fd, when, settings);
  }

 private:
  static int failure(int error) {
    errno = error;
    return -1;
  }
  int counted(Call kind) { return ++counts_[static_cast<std::size_t>(kind)]; }
  bool fails(Call kind) { return fails_at(kind, counted(kind)); }
  bool fails_at(Call kind, int nth) {
    if (kind != fail_kind_ || nth < fail_nth_ || nth >= fail_nth_ + fail_times_) return false;
    ++failed_;
    errno = fail_error_;
    return true;
  }

  // Throws on the chosen call: the `nth` of its kind, or of those on the path's descriptors.
  void runs_out_of_memory_at(Call kind, int fd, int nth) {
    if (kind != out_of_memory_kind_) return;
    if (!out_of_memory_path_.empty()) {
      const std::lock_guard lock(mutex_);
      if (out_of_memory_fds_.count(fd) == 0) return;
      nth = ++out_of_memory_calls_;
    }
    if (nth != out_of_memory_nth_) return;
    ++failed_;
    throw std::bad_alloc();
  }

  SystemCalls& real_;
  std::array<std::atomic<int>, kCallKinds> counts_{};
  std::atomic<int> failed_ = 0;
  Call fail_kind_ = Call::Open;
  int fail_nth_ = 0;
  int fail_error_ = 0;
  int fail_times_ = 0;
  Call out_of_memory_kind_ = Call::Read;
  int out_of_memory_nth_ = 0;
  std::string out_of_memory_path_;
  std::mutex mutex_;  // over the two below
  std::set<int> out_of_memory_fds_;
  int out_of_memory_calls_ = 0;
  int refuse_unnamed_ = 0;
  std::size_t write_limit_ = static_cast<std::size_t>(-1);
};

}  // namespace tavrolin::test
