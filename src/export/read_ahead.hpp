#pragma once

// How an export is read ahead of the walk on other threads (see SearchAhead).

#include <cstddef>

namespace tavrolin {

struct ReadAheadSettings {
  unsigned workers = 0;  // 0: no reading ahead
  std::size_t chunk_bytes = std::size_t{64} * 1024;
};

// How many workers pay on this machine for an export of `bytes` bytes: none on one core or for a
// small file, where starting threads costs more than it gains.
unsigned read_ahead_workers(std::size_t bytes);

// The processors this process may run on (as taskset sets them), at least one.
unsigned usable_processors();

}  // namespace tavrolin
