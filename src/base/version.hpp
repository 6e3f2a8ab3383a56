#pragma once

// The --version text that every program of the project prints: the same version, licence and
// absence of warranty under each program's own name.

#include <string>
#include <string_view>

namespace tavrolin {

// GNU layout: "<program> <version>", the copyright, the licence, no warranty.
std::string program_version_text(std::string_view program);

// The version alone: "1.4.0".
std::string_view program_version();

}  // namespace tavrolin
