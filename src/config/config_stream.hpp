#pragma once

// A file read as a std::istream through the system-call seam and a bounded buffer, for the
// configuration's parser, which reads a stream: it looks for a byte-order mark and goes back to
// where it was, which the buffer allows within the bytes it holds.

#include <array>
#include <streambuf>
#include <string>
#include <string_view>

#include "base/system_calls.hpp"

namespace tavrolin {

// The most a configuration file holds: far more than any station's settings take, and what the
// parser's tree of it keeps within the run's memory.
inline constexpr long kMostConfigBytes = 1L << 20;

// The limit as the diagnostics name it.
inline constexpr std::string_view kMostConfigText = "1 MiB";

// Opens the file at once; throws ConfigError ("FILE: message") when it does not open, is not a
// regular file (a FIFO is not waited on) or holds more than kMostConfigBytes, the file being the
// command line's. A read error ends the stream as its end would, and read_error() then says
// which: the parser reads a stream that cannot fail otherwise. So does a file that grows past
// the limit while it is read, and too_large() says so.
class ConfigStreamBuffer final : public std::streambuf {
 public:
  ConfigStreamBuffer(const std::string& path, SystemCalls& calls);
  ~ConfigStreamBuffer() override;
  ConfigStreamBuffer(const ConfigStreamBuffer&) = delete;
  ConfigStreamBuffer& operator=(const ConfigStreamBuffer&) = delete;

  int read_error() const { return read_error_; }  // errno of a failed read, else 0
  bool too_large() const { return too_large_; }
  // "FILE: more than 1 MiB, ...": the ConfigError of a file past the limit.
  std::string too_large_text() const;

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  std::string path_;
  SystemCalls& calls_;
  int fd_ = -1;
  int read_error_ = 0;
  bool too_large_ = false;
  off_type buffer_start_ = 0;  // the file offset of the buffer's first byte
  std::array<char, 4096> buffer_{};
};

}  // namespace tavrolin
