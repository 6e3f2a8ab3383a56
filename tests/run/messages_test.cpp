// What a run tells when it cannot go on, for the mistakes a user makes most: each message names
// what is wrong (the file, the option, the variable, the word) and how to put it right.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_in_process.hpp"
#include "run/run.hpp"
#include "support/captured_console.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

namespace fs = std::filesystem;

// A comma-separated table saved under an export's name: a header, then more lines than the
// header block of an export.
std::string comma_separated_table() {
  std::string text = "Date,Temp,Hum\r\n";
  for (int hour = 0; hour < 24; ++hour) {
    text += "01/05/2020 " + std::string(hour < 10 ? "0" : "") + std::to_string(hour) +
            ":00,12.5,80\r\n";
  }
  return text;
}

// Each case empties the folder, writes its own exports, runs the program in process and compares
// the exit status and stderr, so no case leans on the files of another.
TEST(Messages, NameWhatIsWrongAndHowToPutItRight) {
  const test::RunFolder folder;
  const std::string dir = folder.folder();
  // This folder stays empty through all the cases: --records must find no export in it, and the
  // hint about --dir is expected only for a word that names an existing folder.
  fs::create_directory(folder.path_of("meteo"));
  const fs::path meteo = folder.path_of("meteo");
  const std::string may = "--month=2020-05";
  struct Case {
    const char* name;
    std::vector<std::string> exports;  // written in the run's folder: "April" and "May" ones
    // Looked at only when exports lists "May", as april_as_table is only for "April"; the flag
    // alone writes no file.
    bool may_as_table = false;         // May's export is a comma-separated table
    bool april_as_table = false;
    std::vector<std::string> arguments;
    std::string dir_variable;
    int status;
    std::string err;  // the whole of stderr
  };
  const std::string april = folder.path_of("Quarn_2020-04.txt").string();
  const std::string may_export = folder.path_of("Quarn_2020-05.txt").string();
  const Case cases[] = {
      {"a missing export names the month that needs it and why",
       {"May"},
       false,
       false,
       {may},
       {},
       kExitOpenFailure,
       "tavrolin: " + april +
           ": No such file or directory: the summary of 2020-05 needs the export of 2020-04 for "
           "its station line and the evening of 30/04/2020; copy it from the logger into " +
           dir + "/\n"},
      {"a --config file that does not open is named with its option",
       {"April", "May"},
       false,
       false,
       {may, "--config=" + dir + "/nothere.toml"},
       {},
       kExitUsage,
       "tavrolin: --config " + dir + "/nothere.toml: No such file or directory\n"},
      {"a TAVROLIN_DIR that is no folder names the variable",
       {},
       false,
       false,
       {may},
       "nowhere",
       kExitFailure,
       "tavrolin: TAVROLIN_DIR: nowhere: No such file or directory\n"},
      {"--records without exports names their pattern",
       {},
       false,
       false,
       {"--records", "--dir=" + meteo.string()},
       {},
       kExitFailure,
       "tavrolin: " + meteo.string() +
           ": no export of a month that is over (the logger's exports are Quarn_YYYY-MM.txt)\n"},
      {"a word naming a folder was meant for --dir",
       {},
       false,
       false,
       {meteo.string()},
       {},
       kExitUsage,
       "tavrolin: extra operand '" + meteo.string() + "': did you mean --dir " + meteo.string() +
           "?\nTry 'tavrolin --help' for more information.\n"},
      {"a word naming no folder is only an extra operand",
       {},
       false,
       false,
       {dir + "/nothere"},
       {},
       kExitUsage,
       "tavrolin: extra operand '" + dir +
           "/nothere'\nTry 'tavrolin --help' for more information.\n"},
      {"a table saved as the month before is not a logger export",
       {"April", "May"},
       false,
       true,
       {may},
       {},
       kExitFailure,
       april + ":1: not a logger export: its first line names no station\n"},
      {"a table saved as the month is not a logger export, not a month whose records ended",
       {"April", "May"},
       true,
       false,
       {may},
       {},
       kExitFailure,
       may_export + ":8: not a logger export: its records are not cut into cells by ';'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An export left by the case before could stand in for one this case means to be missing. The
    // folder meteo is kept, since the arguments of later cases name it.
    for (const std::string& name : folder.entries()) {
      if (name != "meteo") fs::remove(folder.path_of(name));
    }
    for (const std::string& month : c.exports) {
      // Any word other than "April" is taken for May, so a new month in the table needs a change
      // here too.
      const bool is_april = month == "April";
      const bool as_table = is_april ? c.april_as_table : c.may_as_table;
      const int number = is_april ? 4 : 5;
      // The table and the real export go under the same name, so only the content tells the run
      // that something is wrong.
      const fs::path path = folder.path_of(test::RunFolder::export_name(2020, number));
      if (as_table) {
        test::write_file(path, comma_separated_table());
      } else {
        folder.write_export(2020, number);
      }
    }
    test::CapturedConsole console;
    // The clock says 2 June 2020 at 10:00, so May is over and can be summarised. The executable's
    // path lies in the run's folder, which is therefore the folder used when a case gives neither
    // --dir nor the variable.
    RunInputs inputs{c.arguments, {2020, 6, 2, 10}, folder.path_of("tavrolin").string()};
    // Empty in all cases but the one with "nowhere"; an empty variable leaves the choice of folder
    // to the executable's path.
    inputs.dir_variable = c.dir_variable;
    EXPECT_EQ(run(inputs, console), c.status);
    EXPECT_EQ(console.err_text(), c.err);
    // Nothing is written of a month that cannot be summarised.
    EXPECT_FALSE(fs::exists(folder.path_of("Tavrolin_2020-05.csv")));
  }
}

}  // namespace
}  // namespace tavrolin
