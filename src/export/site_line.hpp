#pragma once

// The site an export names: a line "Site;<name>" of its header block, among the lines the walk
// passes unread, which the pages are titled with.

#include <string>

#include "base/system_calls.hpp"

namespace tavrolin {

// The second cell of the first line of the header block of the export at `path` whose first cell
// is "Site", its spaces around it left out; empty when the export does not open or read, or names
// no site. Reads the header block alone, through its own reading of the file, and never throws
// for what the file holds: a page without a site is still a page.
std::string read_site_name(const std::string& path, SystemCalls& calls = operating_system());

}  // namespace tavrolin
