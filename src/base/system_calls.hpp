#pragma once

// The POSIX calls through which the summary is written and the console is driven, behind one
// interface, so that tests can make any of them fail and check that every failure is handled.

#include <sys/types.h>
#include <termios.h>

#include <cstddef>

namespace tavrolin {

// Each function has the meaning, the return value and the errno of the POSIX call of its name.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t write(int fd, const void* bytes, std::size_t count) = 0;
  virtual ssize_t read(int fd, void* bytes, std::size_t count) = 0;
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
  virtual int isatty(int fd) = 0;
  virtual int tcgetattr(int fd, termios* settings) = 0;
  virtual int tcsetattr(int fd, int when, const termios* settings) = 0;
};

// The calls of the operating system itself. It holds no state.
SystemCalls& operating_system();

}  // namespace tavrolin
