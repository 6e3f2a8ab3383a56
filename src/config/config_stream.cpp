/*
 * Feeds a configuration file to a standard input stream one buffer at a time, within a size limit.
 * The constructor opens the file and throws if it can't or if the file is too large; later
 * failures only end the stream and leave their cause in a member. Seeking moves within the block
 * in memory.
 */
#include "config/config_stream.hpp"

#include <string>

#include "config/run_config.hpp"

namespace tavrolin {

ConfigStreamBuffer::ConfigStreamBuffer(const std::string& path, SystemCalls& calls)
    : path_(path), calls_(calls) {
  const OpenedFile file = open_regular_file(calls_, path_.c_str());
  // Named with its option: the message stands alone, before anything of the run is told.
  if (file.fd < 0) throw ConfigError("tavrolin: --config " + path_ + ": " + file.failure());
  fd_ = file.fd;
  if (file.size > kMostConfigBytes) {
    // The destructor doesn't run when the constructor throws, so the descriptor is closed here.
    calls_.close(fd_);
    throw ConfigError(too_large_text());
  }
}

std::string ConfigStreamBuffer::too_large_text() const {
  return path_ + ": more than " + std::string(kMostConfigText) +
         ", the most a configuration file may hold";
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
  // Adds the length of the block just used up, zero on the first call, so it must come before
  // setg.
  buffer_start_ += egptr() - eback();
  // Counts the bytes really read, since the file may grow after it was opened.
  if (buffer_start_ + count > kMostConfigBytes) {
    too_large_ = true;
    return traits_type::eof();
  }
  setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
  return traits_type::to_int_type(buffer_[0]);
}

ConfigStreamBuffer::pos_type ConfigStreamBuffer::seekoff(off_type offset,
                                                         std::ios_base::seekdir from,
                                                         std::ios_base::openmode which) {
  if (from == std::ios_base::beg) return seekpos(pos_type(offset), which);
  if (from != std::ios_base::cur) return pos_type(off_type(-1));
  // With a block starting at 4096 and 10 characters read, an offset of 0 gives 4106.
  return seekpos(pos_type(buffer_start_ + (gptr() - eback()) + offset), which);
}

ConfigStreamBuffer::pos_type ConfigStreamBuffer::seekpos(pos_type position,
                                                         std::ios_base::openmode which) {
  const off_type in_buffer = off_type(position) - buffer_start_;
  // The block's very end is allowed: the next read then calls underflow.
  if ((which & std::ios_base::in) == 0 || in_buffer < 0 || in_buffer > egptr() - eback()) {
    return pos_type(off_type(-1));
  }
  setg(eback(), eback() + in_buffer, egptr());
  return position;
}

}  // namespace tavrolin
