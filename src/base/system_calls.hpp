#pragma once

// The POSIX calls of a run (the exports read, the summary written, the folder looked through,
// the console driven) behind one interface, so that tests can make any of them fail and check
// that every failure is handled; and the one way a call interrupted by a signal is repeated.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace tavrolin {

// Each function has the meaning, the return value and the errno of the POSIX call of its name.
// An implementation may be called from several threads at once (the reading-ahead workers read
// through it).
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t write(int fd, const void* bytes, std::size_t count) = 0;
  virtual ssize_t read(int fd, void* bytes, std::size_t count) = 0;
  virtual ssize_t pread(int fd, void* bytes, std::size_t count, off_t offset) = 0;
  virtual int fstat(int fd, struct stat* status) = 0;
  virtual int stat(const char* path, struct stat* status) = 0;
  virtual int lstat(const char* path, struct stat* status) = 0;
  virtual int access(const char* path, int mode) = 0;
  // The commands that take an int (F_SETFL) are given `argument`; the others (F_GETFL) pass it
  // over.
  virtual int fcntl(int fd, int command, int argument) = 0;
  virtual int fsync(int fd) = 0;
  // Asks for the writeback of a file's range to start (SYNC_FILE_RANGE_WRITE and its kin); a
  // hint, which makes nothing durable.
  virtual int sync_file_range(int fd, off_t offset, off_t count, unsigned flags) = 0;
  virtual int close(int fd) = 0;
  virtual int flock(int fd, int operation) = 0;
  virtual int linkat(int from_folder, const char* from, int to_folder, const char* to,
                     int flags) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  virtual DIR* opendir(const char* path) = 0;
  // nullptr at the end of the folder without touching errno, or on a failure with errno set.
  virtual dirent* readdir(DIR* folder) = 0;
  // Releases `folder` whatever it returns.
  virtual int closedir(DIR* folder) = 0;
  virtual int isatty(int fd) = 0;
  virtual int tcgetattr(int fd, termios* settings) = 0;
  virtual int tcsetattr(int fd, int when, const termios* settings) = 0;
};

// The calls of the operating system itself. It holds no state.
SystemCalls& operating_system();

// Opens `path` read-only without waiting: the open of a FIFO does not wait for a writer, so that
// the file can then be refused (special_file_kind) rather than hang the run. -1 with errno set on
// a failure; EINTR is retried.
int open_to_read(const char* path, SystemCalls& calls);

// What a file of `mode` is when it is not a regular file ("a folder", "a FIFO", "a device", "a
// socket", "a special file"), for the message that refuses it; empty for a regular file. Only a
// regular file is read: a FIFO may never end, a device such as /dev/zero never does.
std::string_view special_file_kind(mode_t mode);

// Makes `call` again as long as it fails with EINTR: interrupted by a signal, it did nothing.
// A call fails when it returns a negative number or a null pointer. errno is 0 before each try,
// so that a null pointer with errno 0 after it (readdir at the end of a folder) is no failure.
// Not for close() or closedir(): on Linux they release the descriptor even when interrupted, and
// another try could close one opened meanwhile by another thread.
template <typename Call>
auto retry_interrupted(Call call) {
  for (;;) {
    errno = 0;
    const auto result = call();
    bool failed = false;
    if constexpr (std::is_pointer_v<decltype(result)>) {
      failed = result == nullptr;
    } else {
      failed = result < 0;
    }
    if (!failed || errno != EINTR) return result;
  }
}

// A file opened by open_regular_file, or why it was not.
struct OpenedFile {
  int fd = -1;            // open for reading; -1 when not
  int error = 0;          // errno of the open or the fstat that failed
  std::string_view kind;  // "a folder", "a FIFO", "a device", "a socket": it opened, but is not
                          // a regular file, and was closed again
  off_t size = 0;         // of the regular file, when it opened

  // "not a regular file: a FIFO", or the system's message for `error`.
  std::string failure() const;
};

// Opens `path` for reading as a regular file only: without waiting on a FIFO that no writer
// holds, nor on a device; a file of another kind is closed again at once.
OpenedFile open_regular_file(SystemCalls& calls, const char* path);

}  // namespace tavrolin
