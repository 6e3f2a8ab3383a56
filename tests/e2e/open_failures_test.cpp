// The real executable, copied into a folder of its own and started from another working
// directory under a faked clock: the exports it looks for beside itself, and that when one is
// missing it writes nothing but the report on the console and one line on stderr. The reports of
// every kind of failed open are tested in process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/installed.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;

// Never read: the run must stop before it reads any record.
void write_unread_export(const fs::path& path) {
  test::write_file(path, "Date;Heure\r\n");
}

std::string not_found(const std::string& path) {
  return "\nFichier " + path + " introuvable.\n\nFin du traitement. Tapez une touche.\n";
}

using OpenFailures = test::InstalledUnderFakeClock;

TEST_F(OpenFailures, CreatesNoSummaryWhenNoneWasThere) {
  write_unread_export(install_ / "Quarn_2024-02.txt");
  const std::vector<std::string> before = test::list_folder(install_.path());

  const ProgramResult result = run_at("2024-03-15 10:00:00");

  EXPECT_EQ(result.out, not_found(in_install("Quarn_2024-03.txt")));
  EXPECT_EQ(result.err,
            "tavrolin: " + in_install("Quarn_2024-03.txt") +
                ": No such file or directory: the summary of 2024-03 needs the export of 2024-03 "
                "for its own records; copy it from the logger into " +
                in_install("") + "\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(test::list_folder(install_.path()), before);
  EXPECT_TRUE(test::list_folder(work_.path()).empty());
}

TEST_F(OpenFailures, TheClockDecidesWhichExportsAreNeeded) {
  // On the 1st from 09:00 the whole previous month is summarised: December 2023 with its
  // neighbours November 2023 and January 2024.
  write_unread_export(install_ / "Quarn_2023-11.txt");
  write_unread_export(install_ / "Quarn_2024-01.txt");

  const ProgramResult result = run_at("2024-01-01 09:00:00");

  EXPECT_EQ(result.out, not_found(in_install("Quarn_2023-12.txt")));
  EXPECT_EQ(result.exit_status, 2);
}

}  // namespace
}  // namespace tavrolin
