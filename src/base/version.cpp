/*
 * Builds the version text from a program's name, a version fixed at compile time and one shared
 * licence notice.
 */
#include "base/version.hpp"

#include <string>
#include <string_view>

namespace tavrolin {

namespace {

constexpr std::string_view kLicence =
    "Copyright (C) 2026 the tavrolin developers.\n"
    "License MIT: <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

std::string_view program_version() {
  return TAVROLIN_VERSION;
}

std::string program_version_text(std::string_view program) {
  std::string text(program);
  // Adjacent literals join here, so TAVROLIN_VERSION must expand to a string literal.
  text += " " TAVROLIN_VERSION "\n";
  text += kLicence;
  return text;
}

}  // namespace tavrolin
