/*
 * Makes a uniquely named folder under TMPDIR, or /tmp when that is unset or empty, and removes it
 * with its content at destruction. Rights are restored only when a first removal fails; an error
 * in the second is dropped, since a destructor must not throw.
 */
#include "support/temp_dir.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tavrolin::test {

namespace {

std::filesystem::path temp_root() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

// A test may take the rights away from a file or a folder; give them back so removal can proceed.
void restore_owner_rights(const std::filesystem::path& root) {
  std::error_code error;
  std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // Setting permissions follows links, so a link could change a file outside the folder.
    if (it->is_symlink(error)) continue;
    // The walk enters a folder only at the next increment, so rights given back here let it go
    // down.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
  }
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (temp_root() / "tavrolin-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
  if (error) {
    restore_owner_rights(path_);
    std::filesystem::remove_all(path_, error);
  }
}

}  // namespace tavrolin::test
