#pragma once

// Where an export's bytes come from: an open file descriptor, or bytes held in memory (tests and
// fuzzing feed text directly), read the same way in both cases.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "base/system_calls.hpp"

namespace tavrolin {

// Sole owner of a file descriptor, with the calls it was opened through, which use and close it:
// closes it on destruction, moves hand it over.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  FileDescriptor(int fd, SystemCalls& calls) : fd_(fd), calls_(&calls) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), calls_(other.calls_) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
      calls_ = other.calls_;
    }
    return *this;
  }

  int get() const { return fd_; }
  bool is_valid() const { return fd_ >= 0; }
  // The calls to make on the descriptor; only while it is valid.
  SystemCalls& calls() const { return *calls_; }
  // Closes the descriptor now, if any.
  void reset();

 private:
  int fd_ = -1;
  SystemCalls* calls_ = nullptr;
};

// A forward-only stream of bytes. A default-constructed or moved-from source is closed and
// yields nothing.
class ByteSource {
 public:
  static constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

  ByteSource() = default;
  // Reads `fd` through the calls it was opened through.
  explicit ByteSource(FileDescriptor fd) : fd_(std::move(fd)) {}
  // Reads a descriptor that other sources read too, each at its own place (by pread), from the
  // start; the last of them to go, or its other owner, closes it.
  explicit ByteSource(std::shared_ptr<const FileDescriptor> fd)
      : shared_fd_(std::move(fd)), moved_(true) {}
  // The bytes handed over at most `chunk` at a time, as a pipe or a slow disk may.
  explicit ByteSource(std::string bytes, std::size_t chunk = kWhole);

  bool is_open() const { return descriptor().is_valid() || memory_ != nullptr; }
  // A second source of the same bytes, read at a place of its own (by pread, or from the same
  // memory), from the start; this one reads on where it stands. The descriptor closes when the
  // last of them goes.
  ByteSource share();

  // Copies up to `into.size()` bytes into `into`; 0 at the end. Throws std::system_error for a
  // read error of the descriptor.
  std::size_t read(std::span<char> into);
  // The bytes that read() has handed over so far.
  std::uint64_t position() const;
  // read() goes on from `offset`, as if it had handed over the bytes before it.
  void move_to(std::uint64_t offset);
  // How many bytes a source in memory holds; 0 for a descriptor, whose size its file tells.
  std::uint64_t memory_size() const { return memory_ != nullptr ? memory_->bytes->size() : 0; }
  // Copies up to `into.size()` bytes from `offset` on, as read() would have from there, without
  // moving the position; 0 at the end. Throws std::system_error for a read error of the
  // descriptor. Safe on several threads at once while read() is not called, as the calls are.
  std::size_t read_at(std::uint64_t offset, std::span<char> into) const;

 private:
  struct Memory {
    std::shared_ptr<const std::string> bytes;  // shared by the sources that share() made
    std::size_t offset = 0;
    std::size_t chunk = kWhole;
  };

  const FileDescriptor& descriptor() const { return shared_fd_ ? *shared_fd_ : fd_; }

  FileDescriptor fd_;
  std::shared_ptr<const FileDescriptor> shared_fd_;
  std::uint64_t fd_position_ = 0;
  bool moved_ = false;              // the descriptor is read at fd_position_, which move_to() set
  std::unique_ptr<Memory> memory_;  // a pointer, so that a moved-from source is closed
};

}  // namespace tavrolin
