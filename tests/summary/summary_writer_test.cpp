#include "summary/summary_writer.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "base/run_error.hpp"
#include "summary/summary_table.hpp"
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

TEST_F(SummaryWriterTest, ReplacesAnEarlierSummaryOnlyAtCommit) {
  write_file(final_path_, kEarlierSummary);
  SummaryWriter writer(final_path_);
  EXPECT_EQ(fs::path(writer.temp_path()).parent_path(), fs::path(final_path_).parent_path());
  EXPECT_NE(writer.temp_path(), final_path_);
  // More than one internal buffer's worth, so part of it has reached the file before commit.
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(20, ';');
    writer.write_line(line);
    expected += line + "\r\n";
  }
  EXPECT_EQ(read_file(final_path_), kEarlierSummary);
  writer.commit();
  EXPECT_EQ(read_file(final_path_), expected);
  EXPECT_EQ(folder_entries(), kOnlyTheSummary);
}

TEST_F(SummaryWriterTest, WithoutCommitLeavesNoTemporaryFileAndTheEarlierSummaryAsItWas) {
  write_file(final_path_, kEarlierSummary);
  {
    SummaryWriter writer(final_path_);
    EXPECT_TRUE(fs::exists(writer.temp_path()));
    for (int i = 0; i < 5000; ++i) writer.write_line("half written ;;;;;;;;;;;;;;;;;;;;;;;;;;");
  }
  EXPECT_EQ(read_file(final_path_), kEarlierSummary);
  EXPECT_EQ(folder_entries(), kOnlyTheSummary);
}

TEST_F(SummaryWriterTest, WithoutCommitCreatesNoSummary) {
  { SummaryWriter writer(final_path_); }
  EXPECT_TRUE(folder_entries().empty());
}

TEST_F(SummaryWriterTest, TwoWritersOfOneSummaryUseDifferentTemporaryFiles) {
  SummaryWriter first(final_path_);
  SummaryWriter second(final_path_);
  EXPECT_NE(first.temp_path(), second.temp_path());
  first.write_line("first");
  second.write_line("second");
  second.commit();
  EXPECT_EQ(read_file(final_path_), "second\r\n");
  first.commit();
  EXPECT_EQ(read_file(final_path_), "first\r\n");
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
  write_file(final_path_, kEarlierSummary);
  try {
    SummaryWriter writer(final_path_);
    const FileSizeLimit limit(4096);
    for (int i = 0; i < 1000; ++i) writer.write_line(std::string(100, 'x'));
    writer.commit();
    FAIL() << "wrote past the file size limit";
  } catch (const RunError& error) {
    EXPECT_STREQ(error.what(), "cannot write the summary: File too large");
    EXPECT_EQ(error.file(), final_path_);
  }
  EXPECT_EQ(read_file(final_path_), kEarlierSummary);
  EXPECT_EQ(folder_entries(), kOnlyTheSummary);
}

}  // namespace
}  // namespace tavrolin
