/*
 * Feeds a std::istream from a file descriptor, a buffer at a time. The constructor opens the file,
 * underflow replaces the buffer's bytes once the stream has used them up, and the seeks move the
 * get pointer alone, so they refuse a position outside the bytes held.
 */
#include "config/config_stream.hpp"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "config/run_config.hpp"

namespace tavrolin {

ConfigStreamBuffer::ConfigStreamBuffer(const std::string& path, SystemCalls& calls)
    : path_(path), calls_(calls) {
  fd_ = retry_interrupted([&] { return calls_.open(path_.c_str(), O_RDONLY | O_CLOEXEC, 0); });
  if (fd_ < 0) throw ConfigError(path_ + ": " + std::generic_category().message(errno));
}

ConfigStreamBuffer::~ConfigStreamBuffer() {
  calls_.close(fd_);
}

ConfigStreamBuffer::int_type ConfigStreamBuffer::underflow() {
  const ssize_t count =
      retry_interrupted([&] { return calls_.read(fd_, buffer_.data(), buffer_.size()); });
  if (count < 0) {
    read_error_ = errno;
    return traits_type::eof();
  }
  if (count == 0) return traits_type::eof();
  // Must come before setg, which replaces the pointers: after a first read of 4096 bytes the
  // second buffer starts at offset 4096. On the first call both pointers are null and add 0.
  buffer_start_ += egptr() - eback();
  setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
  return traits_type::to_int_type(buffer_[0]);
}

ConfigStreamBuffer::pos_type ConfigStreamBuffer::seekoff(off_type offset,
                                                         std::ios_base::seekdir from,
                                                         std::ios_base::openmode which) {
  if (from == std::ios_base::beg) return seekpos(pos_type(offset), which);
  if (from != std::ios_base::cur) return pos_type(off_type(-1));
  return seekpos(pos_type(buffer_start_ + (gptr() - eback()) + offset), which);
}

ConfigStreamBuffer::pos_type ConfigStreamBuffer::seekpos(pos_type position,
                                                         std::ios_base::openmode which) {
  const off_type in_buffer = off_type(position) - buffer_start_;
  // The position just past the last byte held is accepted; the next character read there calls
  // underflow.
  if ((which & std::ios_base::in) == 0 || in_buffer < 0 || in_buffer > egptr() - eback()) {
    return pos_type(off_type(-1));
  }
  setg(eback(), eback() + in_buffer, egptr());
  return position;
}

}  // namespace tavrolin
