// The folder of a run: --dir, else TAVROLIN_DIR, else the executable's; and runs in process that
// take the variable's folder with the checks --dir has.
#include "run/folder_choice.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "support/captured_console.hpp"
#include "support/files.hpp"
#include "support/sample_exports.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

TEST(ChosenFolder, DirWinsOverTheVariableWhichWinsOverTheExecutablesFolder) {
  const struct {
    std::optional<std::string> dir;
    std::string variable;
    std::optional<std::string> chosen;
  } cases[] = {
      {std::nullopt, "", std::nullopt},
      {std::nullopt, "/srv/meteo", "/srv/meteo"},
      {"/data", "", "/data"},
      {"/data", "/srv/meteo", "/data"},
      // An empty --dir is still given: the run refuses it as it refuses any name of no folder.
      {"", "/srv/meteo", ""},
      {std::nullopt, " ", " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("--dir " + c.dir.value_or("(none)") + ", TAVROLIN_DIR '" + c.variable + "'");
    EXPECT_EQ(chosen_folder(c.dir, c.variable), c.chosen);
  }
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

  // A run for February 2024 whose executable sits in `install_`, which holds no export.
  Ran run_with(std::vector<std::string> arguments, std::string variable) const {
    arguments.emplace_back("--month=2024-02");
    test::CapturedConsole console;
    const RunInputs inputs{
        std::move(arguments), {}, (install_ / "tavrolin").string(), std::move(variable)};
    const int status = run(inputs, console);
    return {status, console.out_text(), console.err_text()};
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
    EXPECT_EQ(ran.err, "tavrolin: " + c.variable + ": " + c.error + "\n");
  }
  EXPECT_EQ(
      test::list_folder(data_.path()),
      (std::vector<std::string>{"Quarn_2024-01.txt", "Quarn_2024-02.txt", "Quarn_2024-03.txt"}));
  EXPECT_TRUE(test::list_folder(install_.path()).empty());
}

}  // namespace
}  // namespace tavrolin
