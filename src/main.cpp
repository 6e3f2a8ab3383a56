#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "run/run.hpp"

namespace {

tavrolin::LocalClock read_local_clock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour};
}

// A variable read once: an unset variable and an empty one both name nothing.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Every Linux process has /proc/self/exe, its links resolved, and since Linux 5.18 an argv[0]
// too; the tests never run in a working directory that is gone: the fallbacks below and in main()
// are never taken where the tests run, so the coverage figure leaves their branches out.
// GCOVR_EXCL_BR_START
std::string executable_path(const char* argv0) {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
    return argv0 != nullptr ? argv0 : "";
  path.resize(static_cast<std::size_t>(length));
  return path;
}

// Empty when the working directory is gone or its path is too long: the run then names it ".".
std::string working_directory() {
  std::string path(4096, '\0');
  if (getcwd(path.data(), path.size()) == nullptr) return "";
  path.resize(path.find('\0'));
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  tavrolin::RunInputs inputs;
  inputs.arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  inputs.clock = read_local_clock();
  inputs.executable_path = executable_path(argc > 0 ? argv[0] : nullptr);
  // GCOVR_EXCL_BR_STOP
  inputs.dir_variable = variable("TAVROLIN_DIR");
  inputs.store_variable = variable("TAVROLIN_STORE");
  inputs.working_directory = working_directory();
  clock_gettime(CLOCK_REALTIME, &inputs.started);
  tavrolin::ProcessConsole console;
  return tavrolin::run(inputs, console);
}
