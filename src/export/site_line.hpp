#pragma once

// The site an export names: a line "Site;<name>" of its header block, among the lines the walk
// reads past, which the pages are titled with.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrolin {

// The most of a site's name kept: the pages show at most a name's kMostNameBytes of it.
inline constexpr std::size_t kMostSiteBytes = 4096;

// The site a header line names: its second cell, spaces around it left out, when its first cell
// is "Site"; nullopt for any other line. At most kMostSiteBytes of it.
std::optional<std::string> site_of_header_line(std::string_view line);

}  // namespace tavrolin
