#include "summary/summary_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "base/run_error.hpp"

namespace tavrolin {

namespace {

// Large enough that a month's summary goes out in one or two write() calls.
constexpr std::size_t kFlushThreshold = 64 * 1024;
constexpr int kMaxNameAttempts = 100;

std::string error_text(int error) {
  return std::system_category().message(error);
}

[[noreturn]] void fail(const std::string& what, int error, const std::string& path) {
  throw RunError(what + ": " + error_text(error), path);
}

// The folder part of a path, with its final "/", or "" for a bare name.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the summary, unique to this process; `attempt` varies it when a file of
// that name is left over from elsewhere.
std::string temp_name_for(const std::string& final_path, int attempt) {
  std::string name = folder_of(final_path) + '.' + base_name_of(final_path) + '.' +
                     std::to_string(static_cast<long>(getpid()));
  if (attempt > 0) name += '-' + std::to_string(attempt);
  return name + ".tmp";
}

// Hands every byte to the file, going on after a partial write or an interrupted call.
// Returns 0 or the errno of the failure.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Makes the rename itself survive a crash; a folder that cannot be synced loses nothing else.
void sync_folder_of(const std::string& path) {
  const std::string folder = folder_of(path);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

SummaryWriter::SummaryWriter(std::string final_path) : final_path_(std::move(final_path)) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    temp_path_ = temp_name_for(final_path_, attempt);
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  temp_path_.clear();
  fail("cannot create the summary", error, final_path_);
}

SummaryWriter::~SummaryWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
}

void SummaryWriter::write_line(std::string_view line) {
  if (fd_ < 0) throw RunError("the summary is already closed", final_path_);
  pending_ += line;
  pending_ += "\r\n";
  if (pending_.size() >= kFlushThreshold) flush_pending();
}

void SummaryWriter::flush_pending() {
  const int error = write_all(fd_, pending_);
  if (error != 0) fail("cannot write the summary", error, final_path_);
  pending_.clear();
}

void SummaryWriter::commit() {
  if (fd_ < 0) throw RunError("the summary is already closed", final_path_);
  flush_pending();
  if (::fsync(fd_) != 0) fail("cannot write the summary", errno, final_path_);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail("cannot write the summary", errno, final_path_);
  if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    fail("cannot replace the summary", errno, final_path_);
  }
  committed_ = true;
  sync_folder_of(final_path_);
}

}  // namespace tavrolin
