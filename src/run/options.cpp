/*
 * Turns the command line into an Options value and holds the texts for --help and --version. One
 * table, kOptionEntries, feeds the getopt_long table, the option list of the help and the names in
 * error messages, so these cannot drift apart. parse_options runs getopt_long over copies of the
 * words, maps each returned value back to its row and calls that row's apply; once the words are
 * read, it checks the combinations that --year and --records refuse. Bad input leaves as an
 * exception: UsageError for an option or its value, ExtraOperand for a stray word. getopt's state
 * is global to the process, so two threads must not parse at the same time.
 */
#include "run/options.hpp"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "base/version.hpp"

namespace tavrolin {

namespace {

// One long option. Adding an option is one row here and one member in Options.
struct OptionEntry {
  std::string_view name;
  std::string_view value_name;  // empty: the option takes no value
  std::string_view help;        // lines after the first are indented under the first
  // Receives nullptr for an option without a value. It may throw UsageError, as the rows that call
  // parse_month and parse_year do, and parse_options lets that pass to its caller.
  void (*apply)(Options& options, const char* value);
  bool value_optional = false;  // the value may be left out: `value` is nullptr then
};

// A row's position is its identity: getopt_long returns 256 plus the index, and the help lists the
// rows in this order. Rows may be moved or inserted freely, as nothing stores an index. A new name
// that shares its start with another makes the shared abbreviations ambiguous.
constexpr std::array kOptionEntries = {
    OptionEntry{"month", "YYYY-MM",
                "summarise that month whole, as a run at 09:00 on the 1st\n"
                "of the month after it would",
                [](Options& options, const char* value) { options.month = parse_month(value); }},
    OptionEntry{"dir", "DIR",
                "read the exports from DIR and write the summary there,\n"
                "instead of the folder of the executable",
                [](Options& options, const char* value) { options.dir = value; }},
    OptionEntry{"verbose", "",
                "after a run that wrote the summary, name it, its days\n"
                "and its stations on standard output",
                [](Options& options, const char*) { options.verbose = true; }},
    OptionEntry{"report", "",
                "also write the month's report beside the summary: a page\n"
                "(.html), three tables (.month.csv, .tidy.csv, .qc.csv: the\n"
                "readings that failed a quality check) and a workbook (.xlsx)",
                [](Options& options, const char*) { options.report = true; }},
    OptionEntry{"catch-up", "",
                "also complete the month before the one summarised when\n"
                "its summary is missing or lacks days, as --month would",
                [](Options& options, const char*) { options.catch_up = true; }},
    OptionEntry{"year", "YYYY",
                "with --dir, write the year table and page of that year\n"
                "(Tavrolin_<year>.year.csv, .html) from every month of it\n"
                "whose export is in DIR; no month's summary is written",
                [](Options& options, const char* value) { options.year = parse_year(value); }},
    OptionEntry{"records", "",
                "with --dir, write each station's records over every month\n"
                "over by the clock whose export is in DIR\n"
                "(Tavrolin_records.csv, .html)",
                [](Options& options, const char*) { options.records = true; }},
    OptionEntry{"config", "FILE",
                "read the quality checks' limits, the tests switched off\n"
                "and the stations' details from the TOML file FILE",
                [](Options& options, const char* value) { options.config = value; }},
    OptionEntry{"store", "URL",
                "keep every month written or read in the store URL:\n"
                "sqlite:PATH (PATH relative to the folder), postgresql://...\n"
                "or a key=value connection string; alone, the SQLite file\n"
                "Tavrolin.sqlite in the folder. --year, --records and the\n"
                "averages read a month whose exports are unchanged from it",
                [](Options& options, const char* value) {
                  // A bare --store arrives as nullptr and selects the default; --store= arrives as
                  // an empty string, which is not null and is kept as given.
                  options.store = value != nullptr ? value : kDefaultStore;
                },
                true},
    OptionEntry{"help", "", "show this help and exit",
                [](Options& options, const char*) { options.help = true; }},
    OptionEntry{"version", "", "show the version and the licence and exit",
                [](Options& options, const char*) { options.version = true; }},
};

// getopt_long's value for an option: past every character, so that it never looks like a short
// option, and the index of its row.
constexpr int kFirstOptionValue = 256;

// Builds the table in the order of kOptionEntries, so that the value of row i is kFirstOptionValue
// + i; parse_options and quoted_option subtract it again to find the row.
std::vector<option> getopt_table() {
  std::vector<option> table;
  for (std::size_t i = 0; i < kOptionEntries.size(); ++i) {
    const OptionEntry& entry = kOptionEntries[i];
    // The names are literals, so their characters end with a NUL as getopt_long needs.
    const int value = entry.value_name.empty() ? no_argument
                      : entry.value_optional   ? optional_argument
                                               : required_argument;
    // The null flag pointer makes getopt_long return the value itself instead of storing it
    // somewhere and returning 0.
    table.push_back({entry.name.data(), value, nullptr, kFirstOptionValue + static_cast<int>(i)});
  }
  // The row of zeros is how getopt_long finds the end of the table; without it, it would read past
  // the vector.
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

// `value` must be one that getopt_table gave out: 257 is row 1, so the text is '--dir'. A smaller
// value would index before the array.
std::string quoted_option(int value) {
  return "'--" + std::string(kOptionEntries[value - kFirstOptionValue].name) + "'";
}

// A word starting with "--" that getopt_long did not take: unknown, or the start of more than one
// option's name.
std::string rejected_long_option(std::string_view word) {
  // Cuts the name out from between the dashes and any "=". Without "=", find gives npos, and npos
  // - 2 is still far longer than any word, so substr takes all that is left: "--foo=1" and "--foo"
  // both give "foo".
  const std::string_view name = word.substr(2, word.find('=') - 2);
  std::string candidates;
  int count = 0;
  for (const OptionEntry& entry : kOptionEntries) {
    if (!entry.name.starts_with(name)) continue;
    candidates += " '--" + std::string(entry.name) + "'";
    ++count;
  }
  // "--re" starts both report and records, so both are listed. A start that fits a single option
  // never gets here, since getopt_long accepts it as an abbreviation.
  if (count > 1) {
    return "option '" + std::string(word) + "' is ambiguous; possibilities:" + candidates;
  }
  return "unrecognized option '" + std::string(word) + "'";
}

// getopt's own wording for what it refused; `word` is the argument it refused.
std::string rejection(int found, int refused_option, std::string_view word) {
  // The order of the tests matters: a missing value also carries a refused option of 256 or more,
  // so ':' has to be recognised first. After that, "--verbose=1" gives 258 and the message about
  // an unwanted argument, "-x" gives the character x, and 0 marks a long option that matched no
  // single row.
  if (found == ':') return "option " + quoted_option(refused_option) + " requires an argument";
  if (refused_option >= kFirstOptionValue) {
    return "option " + quoted_option(refused_option) + " doesn't allow an argument";
  }
  if (refused_option != 0) {
    return std::string("invalid option -- '") + static_cast<char>(refused_option) + "'";
  }
  return rejected_long_option(word);
}

// Compares with the ASCII range instead of calling isdigit, so the locale plays no part and a
// negative char is no problem.
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Expects digits only and does not guard against overflow: callers check the shape first and pass
// at most four characters. "2024" goes 2, 20, 202, 2024.
int digits_value(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Gives "  --verbose", "  --dir=DIR" or "  --store[=URL]", according to whether the value is
// absent, required or optional.
std::string option_column(const OptionEntry& entry) {
  std::string column = "  --" + std::string(entry.name);
  if (entry.value_optional) {
    column += "[=" + std::string(entry.value_name) + "]";
  } else if (!entry.value_name.empty()) {
    column += "=" + std::string(entry.value_name);
  }
  return column;
}

std::string options_help() {
  // The widest column, "  --month=YYYY-MM", has 17 characters, which leaves two spaces before the
  // help. An option column longer than 19 would be cut by the resize below, so a longer row needs
  // this number raised.
  constexpr std::size_t kHelpColumn = 19;
  std::string text;
  for (const OptionEntry& entry : kOptionEntries) {
    std::string line = option_column(entry);
    std::string_view rest = entry.help;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      // On the first pass this pads the option's column; on later passes `line` is empty, so it
      // yields 19 spaces and the text lines up under the first line.
      line.resize(kHelpColumn, ' ');
      line += rest.substr(0, end);
      text += line + '\n';
      line.clear();
      // The last line has no newline after it, so `end` is npos; end + 1 would wrap to 0 and
      // repeat the same text for ever.
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
  }
  return text;
}

}  // namespace

YearMonth parse_month(std::string_view text) {
  // The length is tested first, so the indexes after it stay inside the text. Signs, spaces and
  // one-digit months such as "2024-2" are refused here.
  const bool shaped = text.size() == 7 && text[4] == '-' && is_ascii_digit(text[0]) &&
                      is_ascii_digit(text[1]) && is_ascii_digit(text[2]) &&
                      is_ascii_digit(text[3]) && is_ascii_digit(text[5]) && is_ascii_digit(text[6]);
  if (shaped) {
    const YearMonth month{digits_value(text.substr(0, 4)), digits_value(text.substr(5, 2))};
    // "2024-02" gives 2024 and 2. "2024-13" has the right shape but falls through to the same
    // error as a malformed text.
    if (month.month >= 1 && month.month <= 12) return month;
  }
  throw UsageError("invalid month '" + std::string(text) +
                   "': expected YYYY-MM, the month from 01 to 12");
}

int parse_year(std::string_view text) {
  // Four digits are the whole test, with no range on the year, so "0000" passes as 0.
  if (text.size() == 4 && std::ranges::all_of(text, is_ascii_digit)) return digits_value(text);
  throw UsageError("invalid year '" + std::string(text) + "': expected YYYY, four digits");
}

namespace {

// --year and --records read many months of one folder and write no month's files.
void check_history_options(const Options& options) {
  // Runs without --year and --records have nothing to check here. For the others, --config,
  // --store and --verbose remain allowed.
  if (!options.year && !options.records) return;
  if (options.year && options.records) {
    throw UsageError("options '--year' and '--records' cannot be combined");
  }
  const std::string option = options.year ? "'--year'" : "'--records'";
  if (!options.dir) throw UsageError("option " + option + " requires '--dir'");
  if (options.month || options.catch_up || options.report) {
    throw UsageError("option " + option +
                     " cannot be combined with '--month', '--catch-up' or '--report'");
  }
}

}  // namespace

// Reads the words after the program's name; a placeholder name is put in front because getopt_long
// skips the first word. When an option is given twice, its apply runs twice in command-line order,
// so the later value stands.
Options parse_options(const std::vector<std::string>& arguments) {
  // getopt_long may reorder and write into the words it reads: it reads copies. The leading "+"
  // stops it at the first operand instead of moving operands behind the options, and the ":"
  // tells a missing value apart from an unknown option.
  std::vector<std::string> words{"tavrolin"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of `words`, so `words` must not grow or be changed in
  // size from here on, and must outlive the loop, as optarg points into it too.
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  const std::vector<option> table = getopt_table();

  // getopt keeps its place in globals: optind 0 makes it start afresh, whatever an earlier
  // reading in this process left, and opterr 0 keeps its messages off stderr so that the run
  // writes them to its own console.
  optind = 0;
  opterr = 0;
  Options options;
  for (;;) {
    const int found = getopt_long(argc, argv.data(), "+:", table.data(), nullptr);
    if (found == -1) break;
    if (found == '?' || found == ':') {
      // getopt_long has moved optind past a long option it refuses, so the refused word is the one
      // before. rejection uses that word only when optopt is 0; in the other cases optopt already
      // names the option.
      throw UsageError(rejection(found, optopt, argv[static_cast<std::size_t>(optind) - 1]));
    }
    // With no short options in "+:" and no flag pointers in the table, what remains after the
    // tests above is a row's value, so the index is in range.
    const OptionEntry& entry = kOptionEntries[static_cast<std::size_t>(found - kFirstOptionValue)];
    const char* value = optarg;
    // The program takes no operand: a word after an option whose value may be left out, and that
    // is no option, is its value.
    if (entry.value_optional && value == nullptr && optind < argc && argv[optind][0] != '-') {
      value = argv[optind++];
    }
    entry.apply(options, value);
    // Returns at once: words after --help or --version are not looked at, and the checks below are
    // skipped. A mistake before them has already thrown.
    if (options.help || options.version) return options;
  }
  // Reached by a plain word, which stops the loop because of the "+", or by a word after "--". As
  // nothing has been reordered, optind is also the word's index in `words`.
  if (optind < argc) {
    throw ExtraOperand(words[static_cast<std::size_t>(optind)]);
  }
  // Done after the loop so that the order of the options does not matter: --year may come before
  // or after --dir.
  check_history_options(options);
  return options;
}

// Only the option list comes from the table. The file names, environment variables, clock rules
// and exit statuses are written out by hand and have to be changed here when the behaviour they
// describe changes.
std::string help_text() {
  return "Usage: tavrolin [OPTION]...\n"
         "Write Tavrolin_<year>-<MM>.csv, the climatological summary of one month, from the\n"
         "weather-station logger's monthly exports Quarn_<year>-<MM>.txt.\n"
         "\n"
         "Options:\n" +
         options_help() +
         "\n"
         "Files, in the folder of the executable (the working directory for one installed\n"
         "in /usr/bin or another of the system's folders of programs), or in DIR (--dir,\n"
         "or TAVROLIN_DIR):\n"
         "  Quarn_<year>-<MM>.txt     read: the exports of the month before, the month\n"
         "                            summarised and the month after (when it exists)\n"
         "  Tavrolin_<year>-<MM>.csv  written: the summary, put in place once complete\n"
         "  Tavrolin_<year>-<MM>.html, .month.csv, .tidy.csv, .qc.csv, .xlsx\n"
         "                            written with --report, after the summary: the\n"
         "                            month's figures, charts and days with their\n"
         "                            covered hours, and the readings to check\n"
         "  Tavrolin_<year>.year.csv, Tavrolin_<year>.html\n"
         "                            written with --year: every month's figures and\n"
         "                            the year's, with the station's own averages\n"
         "  Tavrolin_records.csv, Tavrolin_records.html\n"
         "                            written with --records\n"
         "  index.html                written with --report, --year or --records: every\n"
         "                            page of the folder\n"
         "\n"
         "  Tavrolin.sqlite           with --store alone: the store\n"
         "\n"
         "Environment:\n"
         "  TAVROLIN_DIR  when set and not empty, the folder DIR of a run without --dir,\n"
         "                which it must name as --dir would\n"
         "  TAVROLIN_STORE  when set and not empty, the store URL of a run without\n"
         "                --store and without store = \"URL\" in the --config file\n"
         "\n"
         "Without --month the local clock picks the month. On the 1st from 09:00 the whole\n"
         "month before is summarised; on any other day the current month, up to yesterday\n"
         "from 09:00 and up to the day before yesterday until then. On the 1st before 09:00\n"
         "no day is summarised yet.\n"
         "\n"
         "Exit status:\n"
         "  0   the summary was written (also after --help and --version)\n"
         "  1   abnormal end: a cell or date that does not convert, a read or write error,\n"
         "      a run out of memory (the file named), or a DIR that is not a folder; no\n"
         "      summary written. Also a report, or the store, that could not be written,\n"
         "      the summary being in place\n"
         "  2   the export of the month before or of the month summarised did not open\n"
         "      (reported in French on the console, and named on stderr); no summary\n"
         "      written\n"
         "  3   the summary was written, but an export ended before the last day was\n"
         "      complete; it holds the days before. An earlier summary of the month that\n"
         "      holds more days is kept instead\n"
         "  64  bad command line, or a mistake in the --config file; nothing written\n"
         "With --catch-up the status is the worse of the two months': 1, then 2, then 3.\n"
         "With --year or --records: 1 when a month's export was bad (that month only is\n"
         "left out, named on stderr) or no export is there, else 3 when a month's export\n"
         "ended early, else 0.\n";
}

// Picks the store by rank: the command line, then the configuration file, then the environment
// variable. The first two count as soon as they are present, whatever their text, while the
// variable counts only when not empty, so unset and empty mean the same. With none of them the
// result is nullopt: no store was asked for.
std::optional<std::string> chosen_store(const std::optional<std::string>& option,
                                        const std::optional<std::string>& config_key,
                                        const std::string& variable) {
  if (option) return option;
  if (config_key) return config_key;
  if (!variable.empty()) return variable;
  return std::nullopt;
}

std::string version_text() {
  return program_version_text("tavrolin");
}

}  // namespace tavrolin
