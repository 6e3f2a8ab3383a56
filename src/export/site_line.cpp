#include "export/site_line.hpp"

#include <optional>
#include <string_view>

#include "base/run_error.hpp"
#include "export/cells.hpp"
#include "export/export_file.hpp"

namespace tavrolin {

namespace {

std::string_view trimmed(std::string_view cell) {
  const std::size_t first = cell.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return cell.substr(first, cell.find_last_not_of(' ') - first + 1);
}

// The site a header line names, or nullopt when it is no site line.
std::optional<std::string> site_of_line(std::string_view line) {
  std::optional<std::string> site;
  for_each_cell(line, [&](std::size_t index, std::string_view cell) {
    if (index == 0 && trimmed(cell) == "Site") site.emplace();
    if (index == 1 && site) site = std::string(trimmed(cell));
  });
  return site;
}

}  // namespace

std::string read_site_name(const std::string& path, SystemCalls& calls) {
  ExportFile file(path, calls);
  if (!file.is_open()) return {};
  try {
    for (int line = 1; line <= ExportFile::kHeaderBlockLines; ++line) {
      const std::optional<std::string_view> text = file.read_line();
      if (!text) break;
      if (std::optional<std::string> site = site_of_line(*text)) return *site;
    }
  } catch (const RunError&) {
    // An export that cannot be read here ends the walk, which tells it.
  }
  return {};
}

}  // namespace tavrolin
