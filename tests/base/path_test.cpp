/*
 * Checks how a path splits at its last slash into folder and name.
 */
#include "base/path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavrolin {
namespace {

TEST(Path, FolderKeepsItsSlashAndABareNameLiesInTheWorkingDirectory) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/opt/station/Tavrolin_2024-03.csv", "/opt/station/", "Tavrolin_2024-03.csv"},
      {"/tavrolin", "/", "tavrolin"},
      {"bin v2/tavrolin", "bin v2/", "tavrolin"},
      {"tavrolin", "./", "tavrolin"},
      {"/opt/station/", "/opt/station/", ""},
  };
  // Joined again, the two give the path back, except for the bare name, which gains the ./ in
  // front.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(folder_of(c.path), c.folder);
    EXPECT_EQ(base_name_of(c.path), c.name);
  }
}

}  // namespace
}  // namespace tavrolin
