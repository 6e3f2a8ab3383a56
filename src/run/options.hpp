#pragma once

// The command line: the options a run takes, read GNU style with getopt_long, and the texts of
// --help and --version.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/calendar.hpp"

namespace tavrolin {

// A bad command line: the message in getopt's wording, without the program name.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A word of the command line that is no option nor an option's value.
class ExtraOperand : public UsageError {
 public:
  explicit ExtraOperand(std::string word)
      : UsageError("extra operand '" + word + "'"), word_(std::move(word)) {}
  const std::string& word() const { return word_; }

 private:
  std::string word_;
};

// What the command line asks for. Without arguments every member keeps its default and the run
// is the plain one: the clock picks the month, the exports sit beside the executable.
struct Options {
  bool help = false;               // --help: print the help, nothing else
  bool version = false;            // --version: print the version, nothing else
  bool verbose = false;            // --verbose: one line on stdout naming what was written
  bool report = false;             // --report: the month's page and tables beside the summary
  bool catch_up = false;           // --catch-up: also complete the month before
  std::optional<YearMonth> month;  // --month YYYY-MM: that month whole
  std::optional<std::string> dir;  // --dir DIR: the folder of the exports and the summary
  std::optional<int> year;         // --year YYYY: the year table and page of that year
  bool records = false;            // --records: the station's records over every month
  // --config FILE: the quality checks' limits and tests, the stations' details
  std::optional<std::string> config;
  // --store[=URL]: the store every month written or read is kept in
  std::optional<std::string> store;
};

// The store of `--store` alone: an SQLite file in the folder.
inline constexpr const char* kDefaultStore = "sqlite:Tavrolin.sqlite";

// The store a run keeps: --store, else the configuration file's `store`, else TAVROLIN_STORE
// (`variable`, empty when unset); nullopt for none.
std::optional<std::string> chosen_store(const std::optional<std::string>& option,
                                        const std::optional<std::string>& config_key,
                                        const std::string& variable);

// Reads the arguments (without the program name). --help and --version end the reading, as in
// GNU programs, so whatever follows them is not looked at. Throws UsageError for an unknown or
// ambiguous option, a missing or unexpected value, a bad value, or an operand.
Options parse_options(const std::vector<std::string>& arguments);

// "YYYY-MM", four digits, "-", two digits 01 to 12. Throws UsageError otherwise.
YearMonth parse_month(std::string_view text);

// "YYYY", four digits. Throws UsageError otherwise.
int parse_year(std::string_view text);

// The --help text: usage, every option, the files, the rule picking the month, exit statuses.
std::string help_text();

// The --version text, GNU layout: version, licence, no warranty.
std::string version_text();

}  // namespace tavrolin
