#include "summary/summary_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/run_error.hpp"
#include "summary/summary_table.hpp"
#include "support/faulty_calls.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"
#include "test_tables.hpp"

namespace tavrolin {
namespace {

namespace fs = std::filesystem;
using test::list_folder;
using test::read_file;
using test::write_file;

class SummaryWriterTest : public ::testing::Test {
 protected:
  std::vector<std::string> folder_entries() const { return list_folder(folder_.path()); }

  test::TempDir folder_;
  std::string final_path_ = (folder_ / "Tavrolin_2024-03.csv").string();
};

const std::vector<std::string> kOnlyTheSummary = {"Tavrolin_2024-03.csv"};
const std::string kEarlierSummary = "an earlier summary\r\n";

TEST_F(SummaryWriterTest, WritesTheWorkedExampleFileWithCrLfLineEnds) {
  SummaryTable table(summary_test::worked_example_stations());
  for (const auto& [date, day] : summary_test::worked_example_days()) table.add_day(date, day);
  {
    SummaryWriter writer(final_path_);
    for (const std::string& line : table.output_lines()) writer.write_line(line);
    writer.commit();
  }
  const std::string expected =
      "          ;ISS Nord;      ;      ;      ;      ;      ;      ;      ;      ;BAR Abri;      ;"
      "      ;      ;\r\n"
      "----------;------;------;------;------;------;------;------;------;------;------;------;"
      "------;------;\r\n"
      "   Date   ; Temp ; Heure; Temp ; Heure; Hum  ; Heure; Hum  ; Heure; Pluie;BarMer; Heure;"
      "BarMer; Heure;\r\n"
      "          ; Min  ; Temp ; Max  ; Temp ; Min  ; Hum  ; Max  ; Hum  ; Jour ; Min  ;BarMer;"
      " Max  ;BarMer;\r\n"
      "          ;deg C.;  Min ;deg C.;  Max ;  %   ; Min  ;  %   ; Max  ;  mm  ; hPa  ; Min  ;"
      " hPa  ; Max  ;\r\n"
      "----------;------;------;------;------;------;------;------;------;------;------;------;"
      "------;------;\r\n"
      "14/03/2024; -2.4 ; 06:45; 11.8 ; 14:20; 52.0 ; 14:35; 97.0 ; 05:10; 0.8  ;1008.6; 03:50;"
      "1014.1; 23:40;\r\n"
      "15/03/2024; 0.3  ; 05:55; 9.6  ; 13:05; 61.0 ; 13:40; 95.0 ; 06:20; 0.0  ;1011.9; 00:10;"
      "1016.4; 22:45;\r\n";
  EXPECT_EQ(read_file(final_path_), expected);
  EXPECT_EQ(folder_entries(), kOnlyTheSummary);
}

TEST_F(SummaryWriterTest, WithoutCommitCreatesNoSummary) {
  { SummaryWriter writer(final_path_); }
  EXPECT_TRUE(folder_entries().empty());
}

// The writer on a file system with unnamed temporary files, and on one without.
enum class TempFiles { Unnamed, Named, NamedOnAnOldKernel };

class SummaryWriterModes : public SummaryWriterTest,
                           public ::testing::WithParamInterface<TempFiles> {
 protected:
  SummaryWriterModes() {
    if (GetParam() == TempFiles::Named) calls_.refuse_unnamed_files(EOPNOTSUPP);
    if (GetParam() == TempFiles::NamedOnAnOldKernel) calls_.refuse_unnamed_files(EISDIR);
  }

  // What the folder shows while `writer` has not committed: nothing but the earlier summary
  // while the temporary file has no name, else that file too.
  std::vector<std::string> entries_while_writing(const SummaryWriter& writer) const {
    std::vector<std::string> entries = kOnlyTheSummary;
    if (GetParam() != TempFiles::Unnamed) {
      entries.push_back(fs::path(writer.temp_path()).filename().string());
      std::sort(entries.begin(), entries.end());
    }
    return entries;
  }

  test::FaultyCalls calls_;
};

INSTANTIATE_TEST_SUITE_P(TempFiles, SummaryWriterModes,
                         ::testing::Values(TempFiles::Unnamed, TempFiles::Named,
                                           TempFiles::NamedOnAnOldKernel),
                         [](const auto& info) {
                           switch (info.param) {
                             case TempFiles::Unnamed:
                               return "Unnamed";
                             case TempFiles::Named:
                               return "Named";
                             case TempFiles::NamedOnAnOldKernel:
                               break;
                           }
                           return "NamedOnAnOldKernel";
                         });

TEST_P(SummaryWriterModes, ReplacesAnEarlierSummaryOnlyAtCommit) {
  write_file(final_path_, kEarlierSummary);
  SummaryWriter writer(final_path_, calls_);
  EXPECT_EQ(writer.temp_path().empty(), GetParam() == TempFiles::Unnamed);
  // More than one internal buffer's worth, so part of it has reached the file before commit.
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(20, ';');
    writer.write_line(line);
    expected += line + "\r\n";
  }
  EXPECT_EQ(read_file(final_path_), kEarlierSummary);
  EXPECT_EQ(folder_entries(), entries_while_writing(writer));
  writer.commit();
  EXPECT_EQ(read_file(final_path_), expected);
  EXPECT_EQ(folder_entries(), kOnlyTheSummary);
}

TEST_P(SummaryWriterModes, WithoutCommitLeavesNoTemporaryFileAndTheEarlierSummaryAsItWas) {
  write_file(final_path_, kEarlierSummary);
  {
    SummaryWriter writer(final_path_, calls_);
    for (int i = 0; i < 5000; ++i) writer.write_line("half written ;;;;;;;;;;;;;;;;;;;;;;;;;;");
    EXPECT_EQ(folder_entries(), entries_while_writing(writer));
  }
  EXPECT_EQ(read_file(final_path_), kEarlierSummary);
  EXPECT_EQ(folder_entries(), kOnlyTheSummary);
}

TEST_P(SummaryWriterModes, TwoWritersOfOneSummaryUseDifferentTemporaryFiles) {
  SummaryWriter first(final_path_, calls_);
  SummaryWriter second(final_path_, calls_);
  first.write_line("first");
  second.write_line("second");
  second.commit();
  EXPECT_EQ(read_file(final_path_), "second\r\n");
  first.commit();
  EXPECT_EQ(read_file(final_path_), "first\r\n");
  EXPECT_EQ(folder_entries(), kOnlyTheSummary);
}

// A run that was killed leaves its temporary file; the next writer of the same summary removes
// it, but never one that a live writer holds, nor any other file.
TEST_P(SummaryWriterModes, RemovesTheStaleTemporaryFilesOfItsSummaryOnly) {
  const std::vector<std::string> stale = {".Tavrolin_2024-03.csv.99999.tmp",
                                          ".Tavrolin_2024-03.csv.12-3.tmp"};
  const std::vector<std::string> kept = {
      ".Tavrolin_2024-03.csv.4242.tmp",  // held below, as a live writer holds its file
      ".Tavrolin_2024-04.csv.99999.tmp",
      ".Tavrolin_2024-03.csv.x.tmp",
      ".Tavrolin_2024-03.csv.1-.tmp",
      ".Tavrolin_2024-03.csv..tmp",
      ".Tavrolin_2024-03.csv.7.tmp.bak",
      ".Tavrolin_2024-03.csv.x-1.tmp",
      ".Tavrolin_2024-03.csv.77.tmp",  // a link, below: never followed
      "Tavrolin_2024-03.csv"};
  for (const auto& name : stale) write_file(folder_ / name, "stale");
  for (const auto& name : kept) {
    if (name != kept[kept.size() - 2]) write_file(folder_ / name, "kept");
  }
  fs::create_symlink(folder_ / kept[1], folder_ / kept[kept.size() - 2]);
  const int held = ::open((folder_ / kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  SummaryWriter writer(final_path_, calls_);
  std::vector<std::string> expected = kept;
  if (GetParam() != TempFiles::Unnamed) {
    expected.push_back(fs::path(writer.temp_path()).filename().string());
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_entries(), expected);
  ::close(held);
}

// A stale name that another run takes over while the cleaner locks the old file names a live
// file by then: it stays.
TEST_F(SummaryWriterTest, AStaleNameTakenOverWhileLockedIsLeftAlone) {
  class TakenOverBeforeTheLock : public test::FaultyCalls {
   public:
    int flock(int fd, int operation) override {
      if ((operation & LOCK_NB) != 0) {
        write_file(taken_over + ".new", "live");
        fs::rename(taken_over + ".new", taken_over);
      }
      return FaultyCalls::flock(fd, operation);
    }
    std::string taken_over;
  } calls;
  const std::string stale = (folder_ / ".Tavrolin_2024-03.csv.99999.tmp").string();
  write_file(stale, "stale");
  calls.taken_over = stale;
  { SummaryWriter writer(final_path_, calls); }
  EXPECT_EQ(read_file(stale), "live");
}

// Between the creation of a named temporary file and its lock, a cleaner may take it for stale
// and remove it; the writer then starts again under another name.
TEST_F(SummaryWriterTest, ANamedTemporaryFileRemovedBeforeItsLockIsMadeAgain) {
  class CleanerBeforeTheLock : public test::FaultyCalls {
   public:
    int flock(int fd, int operation) override {
      if (count(test::Call::Flock) == 0) cleaned_ = remove_all_temporary_files();
      return FaultyCalls::flock(fd, operation);
    }
    std::string folder;
    bool cleaned_ = false;

   private:
    bool remove_all_temporary_files() {
      bool any = false;
      for (const auto& entry : fs::directory_iterator(folder)) any |= fs::remove(entry.path());
      return any;
    }
  } calls;
  calls.refuse_unnamed_files();
  calls.folder = folder_.path().string();
  SummaryWriter writer(final_path_, calls);
  EXPECT_TRUE(calls.cleaned_);
  EXPECT_EQ(folder_entries(),
            std::vector<std::string>{fs::path(writer.temp_path()).filename().string()});
  writer.write_line("made again");
  writer.commit();
  EXPECT_EQ(read_file(final_path_), "made again\r\n");
}

// A temporary name already taken (by a run in another process that had this one's id) is left
// alone and the next name tried; when every name is taken the writer gives up.
TEST_F(SummaryWriterTest, TakenTemporaryNamesAreSkippedUpToALimit) {
  struct Case {
    std::string name;
    bool named;
    test::Call kind;
    int times;
    std::string failure;  // empty: the summary is written
  };
  const std::string taken = "File exists";
  for (const Case& c : {
           Case{"a named file", true, test::Call::Open, 1, ""},
           Case{"every named file", true, test::Call::Open, 1000,
                "cannot create the summary: " + taken},
           Case{"a link", false, test::Call::Linkat, 1, ""},
           Case{"every link", false, test::Call::Linkat, 1000,
                "cannot write the summary: " + taken},
       }) {
    SCOPED_TRACE(c.name);
    test::FaultyCalls calls;
    if (c.named) calls.refuse_unnamed_files();
    // The first open is the unnamed file's, refused or not.
    calls.fail(c.kind, c.kind == test::Call::Open ? 2 : 1, EEXIST, c.times);
    try {
      SummaryWriter writer(final_path_, calls);
      writer.write_line("written");
      writer.commit();
      EXPECT_EQ(c.failure, "");
      EXPECT_EQ(read_file(final_path_), "written\r\n");
    } catch (const RunError& error) {
      EXPECT_EQ(error.message(), c.failure);
    }
    EXPECT_LE(calls.count(c.kind), 101);
    fs::remove(final_path_);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{});
  }
}

// Without /proc the unnamed file is linked through its descriptor, which needs a privilege that
// not every user has: then the run ends with the error, the earlier summary kept.
TEST_F(SummaryWriterTest, WithoutProcTheFileIsLinkedByItsDescriptor) {
  write_file(final_path_, kEarlierSummary);
  test::FaultyCalls calls;
  calls.fail(test::Call::Linkat, 1, ENOENT);
  try {
    SummaryWriter writer(final_path_, calls);
    writer.write_line("by descriptor");
    writer.commit();
    EXPECT_EQ(read_file(final_path_), "by descriptor\r\n");
  } catch (const RunError& error) {
    EXPECT_EQ(error.message(), "cannot write the summary: No such file or directory");
    EXPECT_EQ(read_file(final_path_), kEarlierSummary);
  }
  EXPECT_EQ(calls.count(test::Call::Linkat), 2);
  EXPECT_EQ(folder_entries(), kOnlyTheSummary);
}

TEST_F(SummaryWriterTest, NothingGoesInOnceCommitted) {
  SummaryWriter writer(final_path_);
  writer.write_line("once");
  writer.commit();
  for (const auto& late : std::vector<std::function<void()>>{
           [&] { writer.write_line("twice"); }, [&] { writer.write_text("twice"); },
           [&] { writer.start_writeback(); }, [&] { writer.path_to_reopen(); },
           [&] { writer.commit(); }}) {
    try {
      late();
      ADD_FAILURE() << "accepted after the commit";
    } catch (const RunError& error) {
      EXPECT_EQ(error.diagnostic(), final_path_ + ": the summary is already closed");
    }
  }
  EXPECT_EQ(read_file(final_path_), "once\r\n");
}

TEST_F(SummaryWriterTest, FailsToCreateInAMissingFolder) {
  const std::string path = (folder_ / "missing/Tavrolin_2024-03.csv").string();
  try {
    SummaryWriter writer(path);
    FAIL() << "created " << writer.temp_path();
  } catch (const RunError& error) {
    EXPECT_STREQ(error.what(), "cannot create the summary: No such file or directory");
    EXPECT_EQ(error.file(), path);
  }
  EXPECT_TRUE(folder_entries().empty());
}

// Lowers the file size limit of the process and ignores the signal that comes with it, so that a
// write past the limit fails with EFBIG; both are restored afterwards.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

TEST_F(SummaryWriterTest, AWriteErrorThrowsAndLeavesTheEarlierSummary) {
  struct Case {
    std::string name;
    std::function<void(SummaryWriter&)> write;
  };
  const std::vector<Case> cases = {
      {"lines",
       [](SummaryWriter& w) {
         for (int i = 0; i < 1000; ++i) w.write_line(std::string(100, 'x'));
       }},
      {"texts that add up",
       [](SummaryWriter& w) {
         for (int i = 0; i < 1000; ++i) w.write_text(std::string(100, 'x'));
       }},
      {"one long text", [](SummaryWriter& w) { w.write_text(std::string(100000, 'x')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(final_path_, kEarlierSummary);
    try {
      SummaryWriter writer(final_path_);
      const FileSizeLimit limit(4096);
      c.write(writer);
      writer.commit();
      ADD_FAILURE() << "wrote past the file size limit";
    } catch (const RunError& error) {
      EXPECT_STREQ(error.what(), "cannot write the summary: File too large");
      EXPECT_EQ(error.file(), final_path_);
    }
    EXPECT_EQ(read_file(final_path_), kEarlierSummary);
    EXPECT_EQ(folder_entries(), kOnlyTheSummary);
  }
}

// The days a summary in place holds are its lines after the six header lines, whatever their line
// ends, and a CR LF cut by the edge of the read buffer is one line end.
TEST_F(SummaryWriterTest, TheDaysInPlaceAreTheLinesAfterTheHeader) {
  const std::string header = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\n";
  // The first header line's CR is the buffer's last byte, its LF the next buffer's first.
  const std::string across_the_edge =
      std::string(64 * 1024 - 1, 'x') + "\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\n";
  const struct {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
    long days;
  } cases[] = {
      {"no file", std::nullopt, 0},
      {"an empty file", "", 0},
      {"a header cut short", "h1\r\nh2\r\n", 0},
      {"the header alone", header, 0},
      {"three days", header + "d1\r\nd2\r\nd3\r\n", 3},
      {"the last day without its line end", header + "d1\r\nd2", 2},
      {"LF and lone CR line ends", "h1\nh2\rh3\nh4\rh5\nh6\rd1\nd2\r", 2},
      {"an empty line counts", header + "\r\n\r\n", 2},
      {"CR LF across the buffer's edge", across_the_edge + "d1\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(final_path_);
    if (c.content) write_file(final_path_, *c.content);
    test::FaultyCalls calls;
    EXPECT_EQ(summary_days_in_place(final_path_, calls), c.days);
    EXPECT_EQ(calls.count(test::Call::Close), c.content ? 1 : 0);
  }
}

// A summary that is there but cannot be read holds days nobody knows: the caller must not replace
// it. An interrupted call is made again.
TEST_F(SummaryWriterTest, ASummaryInPlaceThatCannotBeReadThrows) {
  write_file(final_path_, "h1\nh2\nh3\nh4\nh5\nh6\nd1\n");
  const struct {
    test::Call kind;
    int error;
    std::string message;  // empty: read all the same
  } cases[] = {
      {test::Call::Open, EACCES, "cannot read the summary: Permission denied"},
      {test::Call::Read, EIO, "cannot read the summary: Input/output error"},
      {test::Call::Open, EINTR, ""},
      {test::Call::Read, EINTR, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(test::call_name(c.kind)) + ": " + std::strerror(c.error));
    test::FaultyCalls calls;
    calls.fail(c.kind, 1, c.error);
    try {
      EXPECT_EQ(summary_days_in_place(final_path_, calls), 1);
      EXPECT_EQ(c.message, "");
    } catch (const RunError& error) {
      EXPECT_EQ(error.diagnostic(), final_path_ + ": " + c.message);
    }
    // Whatever happened, the descriptor opened is closed.
    EXPECT_EQ(calls.count(test::Call::Close),
              c.kind == test::Call::Open && c.error != EINTR ? 0 : 1);
  }
  // A folder, a FIFO or a device in the summary's place opens, without waiting for a FIFO's
  // writer, and is refused before it is read: /dev/zero would never end.
  const std::pair<std::function<void()>, std::string> special[] = {
      {[&] { fs::create_directory(final_path_); }, "a folder"},
      {[&] { ASSERT_EQ(::mkfifo(final_path_.c_str(), 0600), 0); }, "a FIFO"},
      {[&] { fs::create_symlink("/dev/zero", final_path_); }, "a device"},
  };
  for (const auto& [make, kind] : special) {
    SCOPED_TRACE(kind);
    fs::remove(final_path_);
    make();
    test::FaultyCalls calls;
    try {
      summary_days_in_place(final_path_, calls);
      ADD_FAILURE() << "read";
    } catch (const RunError& error) {
      EXPECT_EQ(error.diagnostic(),
                final_path_ + ": cannot read the summary: not a regular file: " + kind);
    }
    EXPECT_EQ(calls.count(test::Call::Read), 0);
    EXPECT_EQ(calls.count(test::Call::Close), 1);
  }
  fs::remove(final_path_);
}

}  // namespace
}  // namespace tavrolin
