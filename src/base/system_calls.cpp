/*
 * Forwards each POSIX call to the system through one shared object, and builds on that interface
 * the opening of a file that must prove regular. open_regular_file opens through open_to_read,
 * asks fstat about the descriptor, then either hands it to the caller or closes it and records the
 * reason. OpenedFile::failure turns that record into a message.
 */
#include "base/system_calls.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

namespace tavrolin {
namespace {

class OperatingSystem final : public SystemCalls {
 public:
  // The leading :: matters in these overrides: without it the name would find the member itself
  // and recurse without end.
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  ssize_t write(int fd, const void* bytes, std::size_t count) override {
    return ::write(fd, bytes, count);
  }
  ssize_t read(int fd, void* bytes, std::size_t count) override { return ::read(fd, bytes, count); }
  ssize_t pread(int fd, void* bytes, std::size_t count, off_t offset) override {
    return ::pread(fd, bytes, count, offset);
  }
  int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
  int stat(const char* path, struct stat* status) override { return ::stat(path, status); }
  int lstat(const char* path, struct stat* status) override { return ::lstat(path, status); }
  int access(const char* path, int mode) override { return ::access(path, mode); }
  int fcntl(int fd, int command, int argument) override { return ::fcntl(fd, command, argument); }
  int fsync(int fd) override { return ::fsync(fd); }
  int sync_file_range(int fd, off_t offset, off_t count, unsigned flags) override {
    return ::sync_file_range(fd, offset, count, flags);
  }
  int close(int fd) override { return ::close(fd); }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
  int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) override {
    return ::linkat(from_folder, from, to_folder, to, flags);
  }
  int rename(const char* from, const char* to) override { return std::rename(from, to); }
  int unlink(const char* path) override { return ::unlink(path); }
  DIR* opendir(const char* path) override { return ::opendir(path); }
  dirent* readdir(DIR* folder) override { return ::readdir(folder); }
  int closedir(DIR* folder) override { return ::closedir(folder); }
  int isatty(int fd) override { return ::isatty(fd); }
  int tcgetattr(int fd, termios* settings) override { return ::tcgetattr(fd, settings); }
  int tcsetattr(int fd, int when, const termios* settings) override {
    return ::tcsetattr(fd, when, settings);
  }
};

}  // namespace

int open_to_read(const char* path, SystemCalls& calls) {
  // O_NOCTTY keeps a terminal at `path` from becoming the controlling one, and O_CLOEXEC keeps the
  // descriptor from programs started by exec. The mode is 0 because nothing is created.
  return retry_interrupted(
      [&] { return calls.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0); });
}

std::string_view special_file_kind(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

SystemCalls& operating_system() {
  // Stateless: one shared instance changes nothing between uses, on any thread.
  static OperatingSystem calls;
  return calls;
}

std::string OpenedFile::failure() const {
  // The kind goes first: when it is set, `error` is still 0 and has no failure to describe.
  if (!kind.empty()) return "not a regular file: " + std::string(kind);
  return std::generic_category().message(error);
}

OpenedFile open_regular_file(SystemCalls& calls, const char* path) {
  OpenedFile file;
  const int fd = open_to_read(path, calls);
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  struct stat status {};
  // Asking about the descriptor, not the path, checks the very file opened, even if the path is
  // renamed over meanwhile.
  if (calls.fstat(fd, &status) != 0) {
    // Saved before the close below, which may overwrite errno.
    file.error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    file.kind = special_file_kind(status.st_mode);
  } else {
    // Set only on this branch, so a descriptor of 0 or more means a regular file, which the caller
    // must close.
    file.fd = fd;
    file.size = status.st_size;
    return file;
  }
  calls.close(fd);
  return file;
}

}  // namespace tavrolin
