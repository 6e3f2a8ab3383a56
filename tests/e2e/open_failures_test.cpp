// The real executable, copied into a folder of its own and started from another working
// directory under a faked clock: the open failures of the exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/installed.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

namespace fs = std::filesystem;
using test::Installed;
using test::ProgramResult;

enum class Entry { Missing, Export, LinkToItself, Folder };

void make_entry(const fs::path& path, Entry entry) {
  switch (entry) {
    case Entry::Missing:
      break;
    case Entry::Export:
      // Never read: the run must stop before it reads any record.
      test::write_file(path, "Date;Heure\r\n");
      break;
    case Entry::LinkToItself:
      fs::create_symlink(path.filename(), path);
      break;
    case Entry::Folder:
      fs::create_directory(path);
      break;
  }
}

std::string not_found(const std::string& path) {
  return "\nFichier " + path + " introuvable.\n\nFin du traitement. Tapez une touche.\n";
}

std::string unreadable(const std::string& path) {
  return "\nErreur de lecture du fichier : " + path + "\n\nFin du traitement. Tapez une touche.\n";
}

using OpenFailures = test::InstalledUnderFakeClock;

TEST_F(OpenFailures, ReportsTheFirstExportThatDidNotOpenAndLeavesTheFolderAlone) {
  // On 15 March 2024 at 10:00 the run needs February and March; April is optional.
  const std::string previous = "Quarn_2024-02.txt";
  const std::string reference = "Quarn_2024-03.txt";
  const struct {
    const char* name;
    Entry previous;
    Entry reference;
    std::string report;
  } cases[] = {
      {"previous missing", Entry::Missing, Entry::Export, not_found(in_install(previous))},
      {"both missing", Entry::Missing, Entry::Missing, not_found(in_install(previous))},
      {"reference missing", Entry::Export, Entry::Missing, not_found(in_install(reference))},
      {"reference a link to itself", Entry::Export, Entry::LinkToItself,
       unreadable(in_install(reference))},
      {"reference a folder", Entry::Export, Entry::Folder, unreadable(in_install(reference))},
      {"previous a link to itself, reference missing", Entry::LinkToItself, Entry::Missing,
       unreadable(in_install(previous))},
  };
  const std::string old_summary = "an earlier run's summary;\r\n01/03/2024;1.0;\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : {previous, reference}) fs::remove_all(install_ / name);
    make_entry(install_ / previous, c.previous);
    make_entry(install_ / reference, c.reference);
    test::write_file(install_ / "Tavrolin_2024-03.csv", old_summary);
    const std::vector<std::string> before = test::list_folder(install_.path());

    const ProgramResult result = run_at("2024-03-15 10:00:00");

    EXPECT_EQ(result.out, c.report);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(test::read_file(install_ / "Tavrolin_2024-03.csv"), old_summary);
    EXPECT_EQ(test::list_folder(install_.path()), before);
    EXPECT_TRUE(test::list_folder(work_.path()).empty());
  }
}

TEST_F(OpenFailures, CreatesNoSummaryWhenNoneWasThere) {
  make_entry(install_ / "Quarn_2024-02.txt", Entry::Export);
  const std::vector<std::string> before = test::list_folder(install_.path());

  const ProgramResult result = run_at("2024-03-15 10:00:00");

  EXPECT_EQ(result.out, not_found(in_install("Quarn_2024-03.txt")));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(test::list_folder(install_.path()), before);
}

TEST_F(OpenFailures, TheClockDecidesWhichExportsAreNeeded) {
  // On the 1st from 09:00 the whole previous month is summarised: December 2023 with its
  // neighbours November 2023 and January 2024.
  make_entry(install_ / "Quarn_2023-11.txt", Entry::Export);
  make_entry(install_ / "Quarn_2024-01.txt", Entry::Export);

  const ProgramResult result = run_at("2024-01-01 09:00:00");

  EXPECT_EQ(result.out, not_found(in_install("Quarn_2023-12.txt")));
  EXPECT_EQ(result.exit_status, 2);
}

}  // namespace
}  // namespace tavrolin
