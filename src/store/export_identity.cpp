/*
 * Decides whether exports are still the files a month was read from, using the cheapest evidence
 * first. identity_at opens a file and has identity_of take its status and hash; exports_unchanged
 * later compares paths with such identities, and opens a file only when its stamp differs. The
 * helpers report a failure as nullopt with errno set, which identity_of turns into a StoreError.
 */
#include "store/export_identity.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/path.hpp"
#include "base/sha256.hpp"
#include "store/connection.hpp"

namespace tavrolin {

namespace {

constexpr std::size_t kHashBuffer = std::size_t{64} * 1024;

std::int64_t modified_ns_of(const struct stat& status) {
  // Widened to 64 bits before multiplying; 1 s and 5 ns give 1'000'000'005.
  return std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

std::optional<struct stat> status_of(int fd, SystemCalls& calls) {
  struct stat status {};
  if (retry_interrupted([&] { return calls.fstat(fd, &status); }) < 0) return std::nullopt;
  return status;
}

// The SHA-256 of the whole file; nullopt with errno set when a read fails.
std::optional<std::string> sha256_of(int fd, SystemCalls& calls) {
  Sha256 hash;
  std::array<std::byte, kHashBuffer> buffer;
  // A short read is no end of file: the offset advances by what was got, and only 0 ends the loop.
  // A file of 100,000 bytes can come as 65,536, then 34,464, then 0.
  for (off_t offset = 0;;) {
    const ssize_t got =
        retry_interrupted([&] { return calls.pread(fd, buffer.data(), buffer.size(), offset); });
    if (got < 0) return std::nullopt;
    if (got == 0) return hash.finish_hex();
    hash.update(std::span(buffer.data(), static_cast<std::size_t>(got)));
    offset += got;
  }
}

}  // namespace

FileStamp stamp_of(const ExportIdentity& identity) {
  return {identity.size, identity.modified_ns};
}

std::optional<FileStamp> stamp_at(const std::string& path, SystemCalls& calls) {
  struct stat status {};
  if (retry_interrupted([&] { return calls.stat(path.c_str(), &status); }) < 0) return std::nullopt;
  return FileStamp{status.st_size, modified_ns_of(status)};
}

ExportIdentity identity_of(int fd, const std::string& file, SystemCalls& calls) {
  // Taken before the bytes are hashed, so that a write during the hashing shows later as a
  // different stamp and leads to a comparison of hashes.
  const std::optional<struct stat> status = status_of(fd, calls);
  std::optional<std::string> sha256;
  if (status) sha256 = sha256_of(fd, calls);
  // Reached by a failed fstat as well as a failed read, since `sha256` is empty after both; past
  // this line `status` holds a value.
  if (!sha256) throw StoreError(file + ": " + std::strerror(errno));
  return {file, status->st_size, modified_ns_of(*status), std::move(*sha256), {}, {}};
}

bool unchanged(const ExportIdentity& stored, int fd, SystemCalls& calls) {
  const std::optional<struct stat> status = status_of(fd, calls);
  if (!status) return false;
  if (status->st_size == stored.size && modified_ns_of(*status) == stored.modified_ns) return true;
  const std::optional<std::string> sha256 = sha256_of(fd, calls);
  // A file copied or touched without a change to its bytes gets a new time but still counts as
  // unchanged.
  return sha256 && *sha256 == stored.sha256;
}

std::optional<ExportIdentity> identity_at(const std::string& path, SystemCalls& calls) {
  const int fd = open_to_read(path.c_str(), calls);
  if (fd < 0) return std::nullopt;
  std::optional<ExportIdentity> identity;
  try {
    identity = identity_of(fd, std::string(base_name_of(path)), calls);
  } catch (const StoreError&) {
    // Not kept: the month is walked again the next time, and the walk tells the failure.
  }
  // Reached after a failure too, as the StoreError is caught above, so the descriptor does not
  // leak.
  calls.close(fd);
  return identity;
}

bool exports_unchanged(std::span<const ExportIdentity> stored, std::span<const std::string> paths,
                       SystemCalls& calls) {
  std::size_t present = 0;
  for (const std::string& path : paths) {
    const std::string_view name = base_name_of(path);
    const auto kept = std::ranges::find(stored, name, &ExportIdentity::file);
    const std::optional<FileStamp> stamp = stamp_at(path, calls);
    if (!stamp) {
      // A file neither on disk nor stored is no change; one that was stored and has gone is.
      if (errno == ENOENT && kept == stored.end()) continue;
      return false;
    }
    if (kept == stored.end()) return false;
    ++present;
    if (*stamp == stamp_of(*kept)) continue;
    const int fd = open_to_read(path.c_str(), calls);
    if (fd < 0) return false;
    const bool same = unchanged(*kept, fd, calls);
    calls.close(fd);
    if (!same) return false;
  }
  // Catches stored exports that no path names: with two stored and only one of them in `paths`, 1
  // is not 2 and the answer is false.
  return present == stored.size();
}

}  // namespace tavrolin
