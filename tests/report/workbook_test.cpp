// The workbook when the library cannot make the files it needs: each sheet's temporary file, then
// the workbook itself. The run's one line tells it, naming the workbook (the run writes the
// workbook under a temporary name, which it drops on a failure).
#include "report/workbook.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/run_error.hpp"
#include "report/xlsx_library.hpp"
#include "report_fixture.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin::report_test {
namespace {

// Lowers the process's limit of open files so that only `spare` more descriptors can be opened;
// restored afterwards.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(int spare) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    // The lowest free descriptor: the next open takes it.
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(lowest);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowest + spare);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  OpenFileLimit(const OpenFileLimit&) = delete;
  OpenFileLimit& operator=(const OpenFileLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST(Workbook, FilesTheLibraryCannotMakeAreToldNamingTheWorkbook) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime tests whether memory can be read through a pipe, which the lowered
  // limit refuses: it then takes every object for a bad one.
  GTEST_SKIP() << "no file to spare for the sanitizers' own checks";
#endif
  // Loaded beforehand and kept, so that the run's own load opens no file.
  const XlsxLibrary kept;
  const MonthReport report = february_of(
      {{"-3.5 06:10", "4.0 14:00", "0.0", "80 15:00", "12 10:00", "1001.0 03:00", "1010.0 22:00"}});
  const std::vector<StationFigures> figures = month_figures(report.stations, report.days);
  test::TempDir folder;
  const std::string path = (folder.path() / "Tavrolin_2024-02.xlsx").string();
  write_workbook(report, figures, path, "shown.xlsx");
  ASSERT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove(path);
  // No file at all (no sheet can be added, which the library's close does not survive), the
  // first sheet's file only, the first two, every sheet's but not the workbook, every file but
  // the one the library assembles the workbook in.
  for (const int spare : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(spare);
    try {
      const OpenFileLimit limit(spare);
      write_workbook(report, figures, path, "shown.xlsx");
      ADD_FAILURE() << "written with " << spare << " files to spare";
    } catch (const RunError& error) {
      EXPECT_EQ(error.diagnostic(), "shown.xlsx: cannot write the report: Too many open files");
    }
  }
}

// The time of an extreme is copied from its record, whatever bytes stand there: one that is no
// clock time goes into the workbook as the text it is, and ends nothing.
TEST(Workbook, ATimeThatIsNoClockTimeIsWrittenAsText) {
  const MonthReport report = february_of({{"-3.5 \xcd\xce:30", "4.0 25:00", "0.0", "80 15:00",
                                           "12 10:00", "1001.0 03:00", "1010.0 22:00"}});
  const std::vector<StationFigures> figures = month_figures(report.stations, report.days);
  test::TempDir folder;
  const std::string path = (folder.path() / "Tavrolin_2024-02.xlsx").string();
  EXPECT_NO_THROW(write_workbook(report, figures, path, "shown.xlsx"));
  EXPECT_GT(std::filesystem::file_size(path), 0u);
}

}  // namespace
}  // namespace tavrolin::report_test
