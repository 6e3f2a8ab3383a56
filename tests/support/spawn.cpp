/*
 * Wraps the file actions and attributes of posix_spawn. The setup calls only record steps, and the
 * child carries out its file actions in the order they were recorded, once spawn runs. These
 * functions return their error instead of setting errno, which is why check takes it as a value.
 */
#include "support/spawn.hpp"

#include <system_error>
#include <vector>

namespace tavrolin::test {

namespace {

void check(int error, const char* what) {
  if (error != 0) throw std::system_error(error, std::generic_category(), what);
}

// posix_spawn wants mutable, null-terminated arrays of C strings.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
  // The pointers lead into `texts`, so those strings must stay alive and unchanged until the spawn
  // call returns.
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

SpawnSetup::SpawnSetup() {
  check(posix_spawn_file_actions_init(&actions_), "posix_spawn_file_actions_init");
  // No destructor runs after a throwing constructor, so the file actions already made are released
  // first.
  if (const int error = posix_spawnattr_init(&attributes_); error != 0) {
    posix_spawn_file_actions_destroy(&actions_);
    check(error, "posix_spawnattr_init");
  }
}

SpawnSetup::~SpawnSetup() {
  posix_spawnattr_destroy(&attributes_);
  posix_spawn_file_actions_destroy(&actions_);
}

void SpawnSetup::new_session() {
  // This replaces all flags, so a further one must be combined with it in the same call.
  check(posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID), "posix_spawnattr_setflags");
}

void SpawnSetup::open(int fd, const std::string& path, int flags) {
  check(posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, 0600),
        "posix_spawn_file_actions_addopen");
}

void SpawnSetup::dup2(int from, int to) {
  check(posix_spawn_file_actions_adddup2(&actions_, from, to), "posix_spawn_file_actions_adddup2");
}

void SpawnSetup::chdir(const std::string& path) {
  check(posix_spawn_file_actions_addchdir_np(&actions_, path.c_str()),
        "posix_spawn_file_actions_addchdir_np");
}

pid_t SpawnSetup::spawn(const ProgramRequest& request) const {
  std::vector<std::string> argv_texts{request.program};
  argv_texts.insert(argv_texts.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> env_texts = request.environment;
  std::vector<char*> argv = c_strings(argv_texts);
  std::vector<char*> envp = c_strings(env_texts);
  pid_t pid = 0;
  // The search for a bare name uses this process's PATH, not the one in the request's environment.
  check(posix_spawnp(&pid, request.program.c_str(), &actions_, &attributes_, argv.data(),
                     envp.data()),
        ("cannot start " + request.program).c_str());
  return pid;
}

}  // namespace tavrolin::test
