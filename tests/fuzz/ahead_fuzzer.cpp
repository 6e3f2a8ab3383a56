// An export searched, or read with its cells, ahead on other threads against the same export read
// here: the record found, the line held, every line after it with its readings, the first error
// and every line number must be the same, whatever the workers, the chunks and the reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/search_transcript.hpp"

namespace {

constexpr std::size_t kChunks[] = {1, 2, 3, 5, 8, 13, 64, 100, 4096, std::size_t{64} * 1024};
constexpr std::size_t kReads[] = {tavrolin::ByteSource::kWhole, 1, 7, 4096};

}  // namespace

// Input: a byte choosing the workers and what they do, one the chunks' size, one the size of each
// read, one the cells read as numbers; then the export, its first line a header.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const unsigned workers = 1 + data[0] % 3;
  const bool cells_ahead = (data[0] & 0x80) != 0;
  const std::size_t chunk = kChunks[data[1] % std::size(kChunks)];
  const std::size_t read_size = kReads[data[2] % std::size(kReads)];
  const std::vector<std::size_t> columns = {1u + data[3] % 4, 1u + (data[3] >> 2) % 8};
  const std::string content(reinterpret_cast<const char*>(data) + 4, size - 4);

  const auto here = tavrolin::test::search_transcript(content, read_size, {}, cells_ahead, columns);
  const auto ahead =
      tavrolin::test::search_transcript(content, read_size, {workers, chunk}, cells_ahead, columns);
  if (ahead != here) {
    std::fprintf(stderr, "mismatch: %u workers, chunks of %zu, reads of %zu, %s\n", workers, chunk,
                 read_size, cells_ahead ? "cells read ahead" : "searched ahead");
    for (std::size_t i = 0; i < here.size() || i < ahead.size(); ++i) {
      std::fprintf(stderr, "  here:  %s\n  ahead: %s\n", i < here.size() ? here[i].c_str() : "-",
                   i < ahead.size() ? ahead[i].c_str() : "-");
    }
    std::abort();
  }
  return 0;
}
