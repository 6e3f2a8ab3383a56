// The buffered reader against a plain line splitter: the same lines, in the same order, with the
// same numbers, whatever the size of each read and wherever the buffer's edge falls.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.hpp"
#include "export/byte_source.hpp"
#include "export/export_file.hpp"

namespace {

// Lines end at CR LF, a lone LF or a lone CR; a last line without an end counts when not empty.
std::vector<std::string_view> reference_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.push_back(text.substr(begin, i - begin));
      i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      begin = i;
    } else {
      ++i;
    }
  }
  if (begin < text.size()) lines.push_back(text.substr(begin));
  return lines;
}

[[noreturn]] void mismatch(const char* what, std::size_t line) {
  std::fprintf(stderr, "mismatch: %s at line %zu\n", what, line);
  std::abort();
}

constexpr std::size_t kChunks[] = {1, 2, 3, 7, 64, 1000, 4096, tavrolin::ByteSource::kWhole};

}  // namespace

// Input: a byte choosing the read size, two bytes placing the text near the end of the first
// buffer, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t chunk = kChunks[data[0] % std::size(kChunks)];
  std::string text;
  // A long first line brings the fuzzed lines across the buffer's edge; read a byte at a time
  // it would be slow, so it comes with the larger reads only.
  if (chunk >= 64 && (data[0] & 0x80) != 0) {
    const std::size_t before_edge = (data[1] | data[2] << 8) % 4096;
    text.assign(tavrolin::ExportFile::kBufferSize - before_edge - 1, 'x');
    text += '\n';
  }
  text.append(reinterpret_cast<const char*>(data) + 3, size - 3);

  const std::vector<std::string_view> expected = reference_lines(text);
  tavrolin::ExportFile file("fuzz.txt", tavrolin::ByteSource(text, chunk));
  std::size_t n = 0;
  try {
    while (const std::optional<std::string_view> line = file.read_line()) {
      if (n >= expected.size()) mismatch("a line too many", n + 1);
      if (*line != expected[n]) mismatch("line text", n + 1);
      ++n;
      if (file.line_number() != static_cast<long>(n)) mismatch("line number", n);
    }
  } catch (const tavrolin::RunError&) {
    mismatch("read error from memory", n + 1);
  }
  if (n != expected.size()) mismatch("a line missing", n + 1);
  if (file.read_line()) mismatch("a line after the end", n + 1);
  return 0;
}
