// The folder of a run: --dir, else TAVROLIN_DIR, else the working directory of an installed
// program or the executable's own; and runs in process that take the variable's folder with the
// checks --dir has, or the working directory.
#include "run/folder_choice.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "support/captured_console.hpp"
#include "support/files.hpp"
#include "support/sample_exports.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

TEST(ChooseFolder, DirThenTheVariableThenTheWorkingDirectoryOfAnInstalledProgramOrItsOwn) {
  using enum FolderSource;
  const struct {
    std::optional<std::string> dir;
    std::string variable;
    std::string executable;
    std::string folder;
    FolderSource source;
  } cases[] = {
      {std::nullopt, "", "/usr/bin/tavrolin", "/home/op/meteo", WorkingDirectory},
      {std::nullopt, "", "/usr/local/bin/tavrolin", "/home/op/meteo", WorkingDirectory},
      {std::nullopt, "", "/home/op/meteo/tavrolin", "/home/op/meteo/", ExecutablesFolder},
      {std::nullopt, "", "/opt/tavrolin/tavrolin", "/opt/tavrolin/", ExecutablesFolder},
      {std::nullopt, "", "tavrolin", "./", ExecutablesFolder},
      {std::nullopt, "/srv/meteo", "/usr/bin/tavrolin", "/srv/meteo", DirVariable},
      {std::nullopt, "/srv/meteo", "/home/op/meteo/tavrolin", "/srv/meteo", DirVariable},
      {"/data", "", "/usr/bin/tavrolin", "/data", DirOption},
      {"/data", "/srv/meteo", "/usr/local/bin/tavrolin", "/data", DirOption},
      {"/data", "/srv/meteo", "/home/op/meteo/tavrolin", "/data", DirOption},
      // An empty --dir is still given: the run refuses it as it refuses any name of no folder.
      {"", "/srv/meteo", "/usr/bin/tavrolin", "", DirOption},
      {std::nullopt, " ", "/usr/bin/tavrolin", " ", DirVariable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.executable + ", --dir " + c.dir.value_or("(none)") + ", TAVROLIN_DIR '" +
                 c.variable + "'");
    const FolderChoice choice = choose_folder(c.dir, c.variable, c.executable, "/home/op/meteo");
    EXPECT_EQ(choice.folder, c.folder);
    EXPECT_EQ(choice.source, c.source);
    EXPECT_EQ(choice.named(), c.source == DirOption || c.source == DirVariable);
  }
  // A working directory that is gone has no path: the installed program names it by ".".
  EXPECT_EQ(choose_folder(std::nullopt, "", "/usr/bin/tavrolin", "").folder, "./");
}

TEST(IsProgramFolder, TheSystemsFoldersOfProgramsUnderAnyRootAndNoOther) {
  const struct {
    std::string folder;
    bool program_folder;
  } cases[] = {
      {"/usr/bin/", true},
      {"/usr/bin", true},
      {"/usr/sbin/", true},
      {"/usr/local/bin/", true},
      {"/usr/local/sbin/", true},
      {"/bin/", true},
      {"/sbin", true},
      {"/tmp/unpacked/usr/bin/", true},
      {"/srv/root/usr/local/bin/", true},
      {"/home/op/bin/", false},
      {"/home/op/meteo/", false},
      {"/opt/tavrolin/bin/", false},
      {"/usr/", false},
      {"/usr/bin/meteo/", false},
      {"/usr/binaries/", false},
      {"/xusr/bin/", false},
      {"/", false},
      {"./", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(is_program_folder(c.folder), c.program_folder);
  }
}

TEST(TellFolderChoice, OnlyAnInstalledProgramInTheWorkingDirectoryTellsIt) {
  const auto told = [](const FolderChoice& choice) {
    std::ostringstream out;
    tell_folder_choice(choice, out);
    return out.str();
  };
  EXPECT_EQ(told(choose_folder(std::nullopt, "", "/usr/local/bin/tavrolin", "/home/op/meteo")),
            "reading and writing the working directory /home/op/meteo: tavrolin is installed in "
            "/usr/local/bin\n");
  EXPECT_EQ(told(choose_folder(std::nullopt, "", "/home/op/meteo/tavrolin", "/tmp")), "");
  EXPECT_EQ(told(choose_folder("/data", "", "/usr/bin/tavrolin", "/tmp")), "");
  EXPECT_EQ(told(choose_folder(std::nullopt, "/data", "/usr/bin/tavrolin", "/tmp")), "");
}

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

class DirVariable : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const int month : {1, 2, 3}) test::write_sample_export(data_.path(), 2024, month);
  }

  // A run for February 2024 whose executable sits in `program_folder`, which holds no export,
  // started in the working directory `work`.
  static Ran run_in(const std::filesystem::path& program_folder, std::vector<std::string> arguments,
                    std::string variable, const std::filesystem::path& work) {
    arguments.emplace_back("--month=2024-02");
    test::CapturedConsole console;
    const RunInputs inputs{std::move(arguments),
                           {},
                           (program_folder / "tavrolin").string(),
                           std::move(variable),
                           work.string()};
    const int status = run(inputs, console);
    return {status, console.out_text(), console.err_text()};
  }
  Ran run_with(std::vector<std::string> arguments, std::string variable) const {
    return run_in(install_.path(), std::move(arguments), std::move(variable), install_.path());
  }

  test::TempDir install_;
  test::TempDir data_;
};

TEST_F(DirVariable, NamesTheFolderWhenDirIsNotGiven) {
  const Ran ran = run_with({"--verbose"}, data_.path().string());
  EXPECT_EQ(ran.status, kExitSuccess) << ran.err;
  EXPECT_EQ(ran.out, "wrote " + (data_ / "Tavrolin_2024-02.csv").string() + ": days 1-29, " +
                         std::to_string(test::kSampleStations) + " stations\n");
  EXPECT_TRUE(test::list_folder(install_.path()).empty());
}

TEST_F(DirVariable, GivesWayToDir) {
  const Ran ran = run_with({"--dir=" + data_.path().string()}, (install_ / "missing").string());
  EXPECT_EQ(ran.status, kExitSuccess) << ran.err;
  EXPECT_TRUE(std::filesystem::exists(data_ / "Tavrolin_2024-02.csv"));
}

TEST_F(DirVariable, EmptyLeavesTheRunInTheExecutablesFolder) {
  const Ran ran = run_with({}, "");
  // The executable's folder holds no export: the run looked there, not in the data folder.
  EXPECT_EQ(ran.status, kExitOpenFailure);
  EXPECT_NE(ran.out.find((install_ / "Quarn_2024-01.txt").string()), std::string::npos) << ran.out;
  EXPECT_FALSE(std::filesystem::exists(data_ / "Tavrolin_2024-02.csv"));
}

TEST_F(DirVariable, ThatIsNotAFolderEndsWith1AndWritesNothing) {
  const struct {
    std::string variable;
    std::string error;
  } cases[] = {
      {(data_ / "missing").string(), "No such file or directory"},
      {(data_ / "Quarn_2024-02.txt").string(), "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    const Ran ran = run_with({"--verbose"}, c.variable);
    EXPECT_EQ(ran.status, kExitFailure);
    EXPECT_EQ(ran.out, "");
    // The variable is named: nothing on the command line says where the folder came from.
    EXPECT_EQ(ran.err, "tavrolin: TAVROLIN_DIR: " + c.variable + ": " + c.error + "\n");
  }
  EXPECT_EQ(
      test::list_folder(data_.path()),
      (std::vector<std::string>{"Quarn_2024-01.txt", "Quarn_2024-02.txt", "Quarn_2024-03.txt"}));
  EXPECT_TRUE(test::list_folder(install_.path()).empty());
}

// Installed under a root of its own, as a package unpacked into a folder puts it.
TEST_F(DirVariable, AnInstalledProgramWorksInTheWorkingDirectoryAndSaysSo) {
  const std::filesystem::path bin = install_ / "usr" / "bin";
  std::filesystem::create_directories(bin);
  const Ran ran = run_in(bin, {"--verbose"}, "", data_.path());
  EXPECT_EQ(ran.status, kExitSuccess) << ran.err;
  EXPECT_EQ(ran.out, "reading and writing the working directory " + data_.path().string() +
                         ": tavrolin is installed in " + bin.string() + "\n" + "wrote " +
                         (data_ / "Tavrolin_2024-02.csv").string() + ": days 1-29, " +
                         std::to_string(test::kSampleStations) + " stations\n");
  EXPECT_TRUE(test::list_folder(bin).empty());

  // Without --verbose it works there as well, and tells nothing.
  std::filesystem::remove(data_ / "Tavrolin_2024-02.csv");
  const Ran quiet = run_in(bin, {}, "", data_.path());
  EXPECT_EQ(quiet.status, kExitSuccess) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_TRUE(std::filesystem::exists(data_ / "Tavrolin_2024-02.csv"));
}

}  // namespace
}  // namespace tavrolin
