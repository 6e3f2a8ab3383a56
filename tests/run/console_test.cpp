// The process console's key wait against a scripted terminal: raw mode while it waits, the
// settings put back whatever happens, an interrupted read or change of settings made again, a
// failing terminal never waited on.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "run/run.hpp"

namespace tavrolin {
namespace {

// Standard input and output are terminals in line mode with echo; each read takes the next
// scripted result (a key, or the errno of a failure).
class ScriptedTerminal final : public SystemCalls {
 public:
  struct Read {
    int error = 0;  // 0: a key arrives
  };

  // VMIN 4 and VTIME 9 differ from the 1 and 0 expected during a key wait, so a wait that does not
  // set them, or does not put them back, shows in the comparisons.
  ScriptedTerminal() {
    settings_.c_lflag = ICANON | ECHO | ISIG;
    settings_.c_cc[VMIN] = 4;
    settings_.c_cc[VTIME] = 9;
    original_ = settings_;
  }

  // The calls that play no part in a key wait fail with ENOSYS instead of reaching the system.
  int open(const char*, int, mode_t) override { return unsupported(); }
  ssize_t write(int, const void*, std::size_t) override { return unsupported(); }
  int fsync(int) override { return unsupported(); }
  int sync_file_range(int, off_t, off_t, unsigned) override { return unsupported(); }
  int close(int) override { return unsupported(); }
  int flock(int, int) override { return unsupported(); }
  int linkat(int, const char*, int, const char*, int) override { return unsupported(); }
  int rename(const char*, const char*) override { return unsupported(); }
  int unlink(const char*) override { return unsupported(); }
  ssize_t pread(int, void*, std::size_t, off_t) override { return unsupported(); }
  int fstat(int, struct stat*) override { return unsupported(); }
  int stat(const char*, struct stat*) override { return unsupported(); }
  int lstat(const char*, struct stat*) override { return unsupported(); }
  int access(const char*, int) override { return unsupported(); }
  int fcntl(int, int, int) override { return unsupported(); }
  DIR* opendir(const char*) override {
    unsupported();
    return nullptr;
  }
  dirent* readdir(DIR*) override {
    unsupported();
    return nullptr;
  }
  int closedir(DIR*) override { return unsupported(); }

  int isatty(int fd) override { return fd == terminal_fd ? 1 : 0; }
  int tcgetattr(int fd, termios* settings) override {
    if (fd != STDIN_FILENO || fail_get) return failure(EIO);
    *settings = settings_;
    return 0;
  }
  // Counts the call before deciding its result, so refused calls are in `sets` too. A failure
  // leaves settings_ as it was, and only the call whose number equals fail_set fails by script:
  // the same request made again goes through.
  int tcsetattr(int fd, int, const termios* settings) override {
    ++sets;
    if (fd != STDIN_FILENO || sets == fail_set) return failure(set_error);
    settings_ = *settings;
    return 0;
  }
  ssize_t read(int fd, void* bytes, std::size_t count) override {
    // An exhausted script fails with EBADF instead of blocking, and that read is not recorded, so
    // during_reads counts the scripted results taken.
    if (fd != STDIN_FILENO || count == 0 || reads.empty()) return failure(EBADF);
    // Keeps the settings in force at the moment of the read, whatever its result: once the wait is
    // over they should be the original ones again.
    during_reads.push_back(settings_);
    const Read next = reads.front();
    reads.pop_front();
    if (next.error != 0) return failure(next.error);
    *static_cast<char*>(bytes) = 'k';
    return 1;
  }

  bool restored() const {
    return settings_.c_lflag == original_.c_lflag && settings_.c_cc[VMIN] == original_.c_cc[VMIN] &&
           settings_.c_cc[VTIME] == original_.c_cc[VTIME];
  }

  int terminal_fd = STDIN_FILENO;
  bool fail_get = false;
  int fail_set = 0;  // the tcsetattr call (from 1) that fails; 0 none
  int set_error = EIO;
  int sets = 0;
  std::deque<Read> reads;
  std::vector<termios> during_reads;

 private:
  // Fails the way the system calls do: errno set, then -1 returned.
  static int failure(int error) {
    errno = error;
    return -1;
  }
  static int unsupported() { return failure(ENOSYS); }

  termios settings_{};
  termios original_{};
};

// ISIG has to stay on, so that the interrupt key still raises its signal during the wait. VMIN 1
// with VTIME 0 makes a read block until one byte is there.
bool one_key_without_echo(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == 0 && (settings.c_lflag & ISIG) != 0 &&
         settings.c_cc[VMIN] == 1 && settings.c_cc[VTIME] == 0;
}

TEST(ProcessConsole, TellsWhichStreamsAreTerminals) {
  ScriptedTerminal terminal;
  ProcessConsole console(terminal);
  EXPECT_TRUE(console.in_is_terminal());
  EXPECT_FALSE(console.out_is_terminal());
  // Changed under a console already made: the answer has to follow isatty at each call, not be
  // kept from construction.
  terminal.terminal_fd = STDOUT_FILENO;
  EXPECT_FALSE(console.in_is_terminal());
  EXPECT_TRUE(console.out_is_terminal());
}

struct KeyWaitCase {
  std::string name;
  std::vector<ScriptedTerminal::Read> reads;
  bool fail_get = false;
  int fail_set = 0;
  std::size_t reads_made;
  int sets_made;
  int set_error = EIO;
};

// An undisturbed wait makes two tcsetattr calls, raw mode then the original settings. EINTR on
// either adds a repeat, so three; EIO is not repeated. Raw mode refused with EIO still has the
// settings put back, which gives two calls and no read.
TEST(ProcessConsole, WaitsForOneKeyInRawModeAndPutsTheSettingsBack) {
  const std::vector<KeyWaitCase> cases = {
      {"a key", {{0}}, false, 0, 1, 2},
      {"interrupted twice, then a key", {{EINTR}, {EINTR}, {0}}, false, 0, 3, 2},
      {"a read error ends the wait", {{EIO}, {0}}, false, 0, 1, 2},
      {"settings that cannot be read: no wait", {{0}}, true, 0, 0, 0},
      {"raw mode refused: no wait, settings put back", {{0}}, false, 1, 0, 2},
      {"settings not put back still tried once", {{0}}, false, 2, 1, 2},
      {"raw mode interrupted: asked again", {{0}}, false, 1, 1, 3, EINTR},
      {"settings put back when interrupted", {{0}}, false, 2, 1, 3, EINTR},
  };
  for (const KeyWaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTerminal terminal;
    terminal.reads.assign(c.reads.begin(), c.reads.end());
    terminal.fail_get = c.fail_get;
    terminal.fail_set = c.fail_set;
    terminal.set_error = c.set_error;
    ProcessConsole(terminal).wait_key();
    EXPECT_EQ(terminal.during_reads.size(), c.reads_made);
    for (const termios& settings : terminal.during_reads) {
      EXPECT_TRUE(one_key_without_echo(settings));
    }
    EXPECT_EQ(terminal.sets, c.sets_made);
    // With EIO on the second call the settings stay raw, so no restoring can be expected; with
    // EINTR the third call restores them. When tcgetattr fails nothing has been changed, and the
    // check holds as well.
    if (c.fail_set != 2 || c.set_error == EINTR) {
      EXPECT_TRUE(terminal.restored());
    }
  }
}

}  // namespace
}  // namespace tavrolin
