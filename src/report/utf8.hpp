#pragma once

// The exports' texts as the report's UTF-8 files write them. The logger's own files are
// Windows-1252 (its header's "Unités", "°C"), but a station may have been named in UTF-8: a text
// that is valid UTF-8 is kept as it is, any other is read as Windows-1252.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrolin {

// `bytes` as it is when it is valid UTF-8, else each byte read as Windows-1252, the five bytes
// that set leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) as U+FFFD.
std::string as_utf8(std::string_view bytes);

// A station's name or identifier in the report's files and page, which repeat it (the tidy table
// on every row): as_utf8, and a text longer than kMostNameBytes cut on a character's edge to end
// with "…" within them. The summary keeps it whole.
inline constexpr std::size_t kMostNameBytes = 1024;
std::string shown_name(std::string_view bytes);

}  // namespace tavrolin
