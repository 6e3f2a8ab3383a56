#include "export/export_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/run_error.hpp"

namespace tavrolin {
namespace {

// Any failure other than a missing file must stay distinct from both kOpened and kNotFound.
int failure_result(int error) {
  return error == kOpened || error == kNotFound ? 1 : error;
}

int not_regular_result(const struct stat& status) {
  return failure_result(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
}

// The open result of checking an open descriptor: a regular file, made blocking again.
int check_regular_file(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return failure_result(errno);
  if (!S_ISREG(status.st_mode)) return not_regular_result(status);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return failure_result(errno);
  return kOpened;
}

}  // namespace

ExportFile::ExportFile(std::string path) : path_(std::move(path)) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; a FIFO is then refused.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    open_result_ = errno == ENOENT ? kNotFound : failure_result(errno);
    return;
  }
  open_result_ = check_regular_file(fd);
  if (open_result_ != kOpened) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  buffer_.resize(kBufferSize);
}

ExportFile::~ExportFile() {
  close();
}

ExportFile::ExportFile(ExportFile&& other) noexcept {
  *this = std::move(other);
}

ExportFile& ExportFile::operator=(ExportFile&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    open_result_ = other.open_result_;
    line_number_ = other.line_number_;
    buffer_ = std::move(other.buffer_);
    begin_ = std::exchange(other.begin_, 0);
    end_ = std::exchange(other.end_, 0);
    eof_ = other.eof_;
    pending_cr_ = other.pending_cr_;
    lf_from_ = other.lf_from_;
    lf_at_ = other.lf_at_;
  }
  return *this;
}

void ExportFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_ = {};
  begin_ = end_ = 0;
  eof_ = true;
  pending_cr_ = false;
}

std::optional<std::string_view> ExportFile::read_line() {
  if (fd_ < 0) return std::nullopt;
  if (pending_cr_) skip_lf_after_cr();
  std::size_t searched = 0;  // bytes after begin_ known to hold no line end
  for (;;) {
    const std::size_t line_end = find_line_end(begin_ + searched);
    if (line_end < end_) return take_line(line_end);
    searched = end_ - begin_;
    if (!fill()) break;
  }
  if (begin_ == end_) return std::nullopt;
  return take_line(end_);
}

void ExportFile::skip_lines(int count) {
  for (int i = 0; i < count && read_line(); ++i) {
  }
}

bool ExportFile::read_record(Record& record) {
  while (const auto line = read_line()) {
    if (line->empty()) continue;
    record.assign(*line);
    return true;
  }
  return false;
}

// A CR that ended the previous line at the end of the buffer may be the first half of a CR LF.
void ExportFile::skip_lf_after_cr() {
  pending_cr_ = false;
  if (begin_ == end_) fill();
  if (begin_ < end_ && buffer_[begin_] == '\n') ++begin_;
}

std::size_t ExportFile::find_line_end(std::size_t from) {
  const char* const data = buffer_.data();
  // The next LF is remembered: in a file whose lines end with a lone CR the search for an LF
  // would otherwise run to the end of the buffer for every line.
  if (from < lf_from_ || from > lf_at_) {
    const void* lf = std::memchr(data + from, '\n', end_ - from);
    lf_from_ = from;
    lf_at_ = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : end_;
  }
  const void* cr = std::memchr(data + from, '\r', lf_at_ - from);
  return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : lf_at_;
}

std::string_view ExportFile::take_line(std::size_t line_end) {
  const std::string_view line(buffer_.data() + begin_, line_end - begin_);
  begin_ = line_end;
  if (line_end < end_) {
    ++begin_;
    if (buffer_[line_end] == '\r') {
      if (begin_ < end_) {
        if (buffer_[begin_] == '\n') ++begin_;
      } else {
        pending_cr_ = true;
      }
    }
  }
  ++line_number_;
  return line;
}

// Moves the unread bytes to the front, grows the buffer only when they fill it (a line longer
// than the buffer), and reads more. False at the end of the file.
bool ExportFile::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  lf_from_ = kNoSearch;
  lf_at_ = 0;
  for (;;) {
    const ssize_t count = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (count > 0) {
      end_ += static_cast<std::size_t>(count);
      return true;
    }
    if (count == 0) {
      eof_ = true;
      return false;
    }
    if (errno != EINTR) {
      throw RunError("read error: " + std::generic_category().message(errno), path_,
                     line_number_ + 1);
    }
  }
}

}  // namespace tavrolin
