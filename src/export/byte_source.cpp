#include "export/byte_source.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tavrolin {

void FileDescriptor::reset() {
  // Not retried on EINTR: on Linux the descriptor is released whatever close returns.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

ByteSource::ByteSource(std::string bytes, std::size_t chunk)
    : memory_(
          std::make_unique<Memory>(Memory{std::move(bytes), 0, std::max<std::size_t>(chunk, 1)})) {}

std::size_t ByteSource::read(std::span<char> into) {
  if (memory_ != nullptr) {
    Memory& memory = *memory_;
    const std::size_t count =
        std::min({into.size(), memory.chunk, memory.bytes.size() - memory.offset});
    if (count != 0) std::memcpy(into.data(), memory.bytes.data() + memory.offset, count);
    memory.offset += count;
    return count;
  }
  if (!fd_.is_valid()) return 0;
  for (;;) {
    const ssize_t count = ::read(fd_.get(), into.data(), into.size());
    if (count >= 0) {
      fd_position_ += static_cast<std::uint64_t>(count);
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) throw std::system_error(errno, std::generic_category());
  }
}

std::uint64_t ByteSource::position() const {
  return memory_ != nullptr ? memory_->offset : fd_position_;
}

std::size_t ByteSource::read_at(std::uint64_t offset, std::span<char> into) const {
  if (memory_ != nullptr) {
    const Memory& memory = *memory_;
    if (offset >= memory.bytes.size()) return 0;
    const std::size_t count = std::min(
        {into.size(), memory.chunk, memory.bytes.size() - static_cast<std::size_t>(offset)});
    std::memcpy(into.data(), memory.bytes.data() + offset, count);
    return count;
  }
  if (!fd_.is_valid()) return 0;
  for (;;) {
    const ssize_t count = ::pread(fd_.get(), into.data(), into.size(), static_cast<off_t>(offset));
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) throw std::system_error(errno, std::generic_category());
  }
}

}  // namespace tavrolin
