#pragma once

// The parts of a file's path that the run and the summary writer build names from.

#include <string>
#include <string_view>

namespace tavrolin {

// The folder part of a path with its final '/', to which a name can be appended; "./" for a bare
// name, which lies in the working directory.
std::string folder_of(std::string_view path);

// The name after the folder part.
std::string_view base_name_of(std::string_view path);

}  // namespace tavrolin
