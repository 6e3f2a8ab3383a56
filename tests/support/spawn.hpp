#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>

#include "support/program.hpp"

namespace tavrolin::test {

// What a program is started with besides its request: the descriptors it finds open, its
// working directory, whether it leads a session of its own. Every step throws
// std::system_error when the system refuses it.
class SpawnSetup {
 public:
  SpawnSetup();
  ~SpawnSetup();
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // A session leader without a terminal that opens one takes it as its controlling terminal, and
  // its process group becomes the terminal's foreground group.
  void new_session();
  // A file it creates is open to the test's user alone.
  void open(int fd, const std::string& path, int flags);
  void dup2(int from, int to);
  void chdir(const std::string& path);

  // Starts the request's program (looked up in PATH when it is a bare name) with exactly the
  // request's arguments and environment; the working directory is the caller's to set.
  pid_t spawn(const ProgramRequest& request) const;

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace tavrolin::test
