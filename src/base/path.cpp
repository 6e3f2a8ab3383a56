/*
 * Cuts a path at its last '/', so that both parts joined name the same file: "a/b" gives "a/" and
 * "b".
 */
#include "base/path.hpp"

namespace tavrolin {

std::string folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "./";
  return std::string(path.substr(0, slash + 1));
}

std::string_view base_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace tavrolin
