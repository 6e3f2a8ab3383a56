#pragma once

// What the store keeps of an export a month was read from, and how a month is known to be
// unchanged: the same size and modification time, checked with fstat and no read; or, when
// either differs, the same SHA-256, read through a bounded buffer.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/system_calls.hpp"

namespace tavrolin {

struct ExportIdentity {
  std::string file;  // its name in the folder
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // since 1970 UTC
  std::string sha256;            // 64 lower-case hexadecimal digits
  std::string first_record;      // the date and time of its first record; empty without one
  std::string last_record;       // and of its last

  friend bool operator==(const ExportIdentity&, const ExportIdentity&) = default;
};

// A file's size and modification time: what tells, without a read, that it is as it was.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stamp_of(const ExportIdentity& identity);

// The stamp of the file at `path`; nullopt, errno set, when its status cannot be had.
std::optional<FileStamp> stamp_at(const std::string& path, SystemCalls& calls);

// The identity of the file open as `fd`, named `file`, its records' dates left empty: its
// status and the SHA-256 of its bytes, read with pread so that its offset stays where it was.
// Throws StoreError naming `file` with the system's message.
ExportIdentity identity_of(int fd, const std::string& file, SystemCalls& calls);

// Whether the file open as `fd` holds what `stored` was made of: its size and modification time
// are the stored ones, or its SHA-256 is. A file that cannot be read is not unchanged: the walk
// that follows meets the failure and tells it.
bool unchanged(const ExportIdentity& stored, int fd, SystemCalls& calls);

// The identity of the export at `path`, named by its base name; nullopt when it does not open or
// read, which a month read from it tells in its own way.
std::optional<ExportIdentity> identity_at(const std::string& path, SystemCalls& calls);

// Whether the exports at `paths` are those of `stored`, without reading any whose size and
// modification time are the stored ones: each that is there is stored and unchanged, and each
// stored is there. A file whose status cannot be had, or that does not open, is not unchanged.
bool exports_unchanged(std::span<const ExportIdentity> stored, std::span<const std::string> paths,
                       SystemCalls& calls);

}  // namespace tavrolin
