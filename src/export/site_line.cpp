#include "export/site_line.hpp"

#include "export/cells.hpp"

namespace tavrolin {

namespace {

std::string_view trimmed(std::string_view cell) {
  const std::size_t first = cell.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return cell.substr(first, cell.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<std::string> site_of_header_line(std::string_view line) {
  // The site line is short: a line that is not one, the station line above all, is not cut.
  constexpr std::string_view kFirstCell = "Site";
  if (trimmed(line.substr(0, line.find(';'))) != kFirstCell) return std::nullopt;
  std::string site;
  for_each_cell(line, [&](std::size_t index, std::string_view cell) {
    if (index == 1) site = std::string(trimmed(cell).substr(0, kMostSiteBytes));
  });
  return site;
}

}  // namespace tavrolin
