/*
 * Serves bytes from memory or from a descriptor behind one interface; each operation tests for
 * memory first. A descriptor is read in sequence until move_to() or share() sets moved_, and by
 * pread at fd_position_ from then on. After share(), the descriptor lives in shared_fd_, where
 * descriptor() finds it.
 */
#include "export/byte_source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tavrolin {

void FileDescriptor::reset() {
  // Not retried on EINTR: on Linux the descriptor is released whatever close returns.
  if (fd_ >= 0) calls_->close(fd_);
  // Marks it closed, so that a second reset or the destructor cannot close a number the system has
  // since given to another file.
  fd_ = -1;
}

namespace {

// The count of bytes a read gave, or its error thrown.
std::size_t bytes_read(ssize_t count) {
  // errno is copied at once, before another call can change it.
  if (count < 0) {
    const int error = errno;
    throw std::system_error(error, std::generic_category());
  }
  return static_cast<std::size_t>(count);
}

}  // namespace

// A chunk of 0 is raised to 1, as read() would otherwise return 0, which means the end.
ByteSource::ByteSource(std::string bytes, std::size_t chunk)
    : memory_(std::make_unique<Memory>(Memory{std::make_shared<const std::string>(std::move(bytes)),
                                              0, std::max<std::size_t>(chunk, 1)})) {}

// After 100 bytes read from a descriptor, this source goes on at 100 and the new one starts at 0.
// Sharing a closed source gives another closed one.
ByteSource ByteSource::share() {
  ByteSource other;
  if (memory_ != nullptr) {
    other.memory_ = std::make_unique<Memory>(Memory{memory_->bytes, 0, memory_->chunk});
    return other;
  }
  if (fd_.is_valid()) {
    // From here this source too reads by pread, at the place it stands.
    shared_fd_ = std::make_shared<const FileDescriptor>(std::move(fd_));
    moved_ = true;
  }
  if (shared_fd_) {
    other.shared_fd_ = shared_fd_;
    other.moved_ = true;
  }
  return other;
}

std::size_t ByteSource::read(std::span<char> into) {
  if (memory_ != nullptr) {
    Memory& memory = *memory_;
    const std::size_t count =
        std::min({into.size(), memory.chunk, memory.bytes->size() - memory.offset});
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (count != 0) std::memcpy(into.data(), memory.bytes->data() + memory.offset, count);
    memory.offset += count;
    return count;
  }
  const FileDescriptor& fd = descriptor();
  if (!fd.is_valid()) return 0;
  // Plain read also works on a pipe, which pread refuses. A throw leaves the position unchanged.
  const std::size_t count =
      moved_ ? read_at(fd_position_, into) : bytes_read(retry_interrupted([&] {
        return fd.calls().read(fd.get(), into.data(), into.size());
      }));
  fd_position_ += count;
  return count;
}

// In memory the offset is held to the size, so the subtraction in read() cannot wrap: moving to 50
// in 10 bytes stands at 10.
void ByteSource::move_to(std::uint64_t offset) {
  if (memory_ != nullptr) {
    memory_->offset =
        static_cast<std::size_t>(std::min<std::uint64_t>(offset, memory_->bytes->size()));
    return;
  }
  fd_position_ = offset;
  moved_ = true;
}

std::uint64_t ByteSource::position() const {
  return memory_ != nullptr ? memory_->offset : fd_position_;
}

std::size_t ByteSource::read_at(std::uint64_t offset, std::span<char> into) const {
  if (memory_ != nullptr) {
    const Memory& memory = *memory_;
    // Tested before the subtraction below, which would wrap for an offset past the end.
    if (offset >= memory.bytes->size()) return 0;
    const std::size_t count = std::min(
        {into.size(), memory.chunk, memory.bytes->size() - static_cast<std::size_t>(offset)});
    std::memcpy(into.data(), memory.bytes->data() + offset, count);
    return count;
  }
  const FileDescriptor& fd = descriptor();
  if (!fd.is_valid()) return 0;
  return bytes_read(retry_interrupted([&] {
    return fd.calls().pread(fd.get(), into.data(), into.size(), static_cast<off_t>(offset));
  }));
}

}  // namespace tavrolin
