// tavrolin-samplegen: writes one generated monthly logger export.

#include <getopt.h>

#include <charconv>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/version.hpp"
#include "samplegen/samplegen.hpp"

namespace {

using tavrolin::samplegen::Kind;
using tavrolin::samplegen::Options;
using tavrolin::samplegen::StationSpec;

// Turns the command line into one Options value and streams a month's export to a file or to
// standard output. parse_command walks the options and apply_option converts each text to its
// field, so no output is opened until the whole line has parsed. Failures travel as exceptions to
// main, where the exception's type picks the exit status: 64 for a bad command line, 1 for the
// rest.
constexpr std::string_view kUsage =
    "Usage: tavrolin-samplegen --year Y --month M [options]\n"
    "Writes a generated logger export of one month, stamped in legal time.\n"
    "\n"
    "  --year Y            year, four digits\n"
    "  --month M           month, 1-12\n"
    "  --interval SECONDS  time between records (default 300)\n"
    "  --stations LIST     kinds and counts in station-line order\n"
    "                      (default ISS:4,BAR:2,AGR:1; e.g. ISS:12,BAR:4,AGR:2,INT:2)\n"
    "  --seed N            seed of the weather (default 1)\n"
    "  --missing RATE      share of readings written as ---- (default 0)\n"
    "  --gaps RATE         share of records left out (default 0)\n"
    "  --until \"YYYY-MM-DD HH:MM\"\n"
    "                      stop before this legal time (default: the month's end)\n"
    "  --output FILE       write to FILE instead of standard output\n"
    "  --help              show this text\n"
    "  --version           show the version and the licence\n"
    "\n"
    "Exit status: 0 written, 1 a write error, 64 a bad command line.\n";

// Derives from runtime_error, so main must catch it before std::exception, or a bad command line
// would exit with 1 instead of 64.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An option getopt_long refused and has already reported.
class RefusedOption : public std::exception {};

constexpr int kExitUsage = 64;
constexpr std::string_view kTryHelp = "Try 'tavrolin-samplegen --help' for more information.\n";

// The whole text must be one number in T's range. from_chars ignores the locale and takes no
// leading blank or plus sign, and for an unsigned T no minus either, so a seed of "-1" is refused.
template <typename T>
T parse_number(std::string_view text, std::string_view what) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: "12x" reads as 12 without an error but leaves end at the x, while empty
  // or overflowing text sets ec.
  if (ec != std::errc{} || end != text.data() + text.size()) {
    throw UsageError("invalid " + std::string(what) + ": \"" + std::string(text) + "\"");
  }
  return value;
}

// The match is exact and case-sensitive, so "iss" is refused.
Kind parse_kind(std::string_view text) {
  for (Kind kind : {Kind::ISS, Kind::BAR, Kind::AGR, Kind::INT}) {
    if (text == tavrolin::samplegen::kind_name(kind)) return kind;
  }
  throw UsageError("unknown station kind \"" + std::string(text) + "\" (ISS, BAR, AGR or INT)");
}

// "ISS:12,BAR:4": stations in that order, numbered per kind.
std::vector<StationSpec> parse_stations(std::string_view list) {
  std::vector<StationSpec> stations;
  // The counters outlive a group, so a kind that comes back goes on counting: "ISS:2,BAR:1,ISS:1"
  // gives ISS 1, ISS 2, BAR 1, ISS 3, and no station repeats an identifier.
  std::map<Kind, int> numbered;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    // Without the npos test the last group would never end the loop: npos + 1 wraps to 0 and would
    // give the same list again. A trailing comma leaves an empty list and is accepted, but
    // "ISS:4,,BAR:2" yields an empty item, which fails for lack of a colon.
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) {
      throw UsageError("station group \"" + std::string(item) + "\" is not KIND:COUNT");
    }
    const Kind kind = parse_kind(item.substr(0, colon));
    const int count = parse_number<int>(item.substr(colon + 1), "station count");
    // parse_number<int> lets a minus sign through. A count of zero is valid and adds no station.
    if (count < 0) throw UsageError("negative station count");
    for (int i = 0; i < count; ++i) {
      stations.push_back(tavrolin::samplegen::make_station(kind, ++numbered[kind]));
    }
  }
  return stations;
}

// "YYYY-MM-DD HH:MM" in legal time.
std::int64_t parse_until(std::string_view text) {
  // Checking the length first keeps the indexing and the substr calls below in range; parse_number
  // then refuses anything but numbers between the separators.
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':') {
    throw UsageError("--until wants \"YYYY-MM-DD HH:MM\", got \"" + std::string(text) + "\"");
  }
  tavrolin::samplegen::CivilTime t;
  t.year = parse_number<int>(text.substr(0, 4), "year of --until");
  t.month = parse_number<int>(text.substr(5, 2), "month of --until");
  t.day = parse_number<int>(text.substr(8, 2), "day of --until");
  t.hour = parse_number<int>(text.substr(11, 2), "hour of --until");
  t.minute = parse_number<int>(text.substr(14, 2), "minute of --until");
  // When the clock goes back, a legal time can occur twice: "2024-10-27 02:30" is 00:30 UTC and
  // again 01:30 UTC, and the earlier one is taken.
  return tavrolin::samplegen::legal_to_utc_first(t);
}

struct Command {
  Options options;
  std::optional<std::string> output;
  bool help = false;
  bool version = false;
};

enum OptionValue : int {
  kYear = 256,  // past every character, so that none looks like a short option
  kMonth,
  kInterval,
  kStations,
  kSeed,
  kMissing,
  kGaps,
  kUntil,
  kOutput,
  kHelp,
  kVersion,
};

// With a null flag, getopt_long returns the fourth field, which the code switches on. It also
// accepts unambiguous prefixes, such as "--mo" for --month, so a new name can make a prefix
// ambiguous. The all-zero row ends the table.
constexpr option kLongOptions[] = {
    {"year", required_argument, nullptr, kYear},
    {"month", required_argument, nullptr, kMonth},
    {"interval", required_argument, nullptr, kInterval},
    {"stations", required_argument, nullptr, kStations},
    {"seed", required_argument, nullptr, kSeed},
    {"missing", required_argument, nullptr, kMissing},
    {"gaps", required_argument, nullptr, kGaps},
    {"until", required_argument, nullptr, kUntil},
    {"output", required_argument, nullptr, kOutput},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// A repeated option overwrites the earlier value. The two flags are needed because Options has a
// default year and month, so an omission can't be seen in the values. Each option handled here
// requires an argument, which keeps optarg from being null when it becomes the string_view.
void apply_option(int found, std::string_view value, Command& command, bool& has_year,
                  bool& has_month) {
  Options& o = command.options;
  switch (found) {
    case kYear:
      o.year = parse_number<int>(value, "year");
      has_year = true;
      break;
    case kMonth:
      o.month = parse_number<int>(value, "month");
      has_month = true;
      break;
    case kInterval:
      o.interval_seconds = parse_number<int>(value, "interval");
      break;
    case kStations:
      // Replaces the default mix rather than adding to it.
      o.stations = parse_stations(value);
      break;
    case kSeed:
      o.seed = parse_number<std::uint64_t>(value, "seed");
      break;
    case kMissing:
      o.missing_rate = parse_number<double>(value, "missing rate");
      break;
    case kGaps:
      o.gap_rate = parse_number<double>(value, "gap rate");
      break;
    case kUntil:
      o.end_utc = parse_until(value);
      break;
    case kOutput:
      command.output = std::string(value);
      break;
    default:
      break;
  }
}

// GNU style through getopt_long, which reports what it refuses itself, in its own wording, under
// the program's name; "+" stops it at the first operand instead of reordering.
Command parse_command(int argc, char** argv) {
  // A copy of the pointers, so that the program's name can be replaced without touching the
  // caller's argv.
  std::vector<char*> words(argv, argv + argc);
  std::string name = "tavrolin-samplegen";
  // With argc 0 there is no slot for the name, so one is made before words[0] is written.
  if (words.empty()) words.push_back(nullptr);
  // words keeps a pointer into name, which must therefore outlive the getopt_long loop.
  words[0] = name.data();
  words.push_back(nullptr);

  Command command;
  // Must agree with the default that kUsage states for --stations.
  command.options.stations = tavrolin::samplegen::station_mix(4, 2, 1);
  bool has_year = false;
  bool has_month = false;
  for (;;) {
    const int found = getopt_long(argc, words.data(), "+h", kLongOptions, nullptr);
    if (found == -1) break;
    if (found == '?') throw RefusedOption();
    // Returns at once, so help needs neither --year nor --month, and later words are not examined.
    if (found == kHelp || found == 'h') {
      command.help = true;
      return command;
    }
    if (found == kVersion) {
      command.version = true;
      return command;
    }
    apply_option(found, optarg, command, has_year, has_month);
  }
  // The first argc entries of words line up with argv, so optind indexes both.
  if (optind < argc) throw UsageError("extra operand '" + std::string(argv[optind]) + "'");
  if (!has_year || !has_month) throw UsageError("--year and --month are required");
  return command;
}

void write_to_file(const std::string& path, const Options& options) {
  // trunc discards an existing file's contents as soon as it opens, before any record is
  // generated.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("cannot create " + path);
  tavrolin::samplegen::write_export(file, options);
  // Closing flushes the last buffer, so a full disk may show only now; the destructor would drop
  // that error silently.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Command command = parse_command(argc, argv);
    if (command.help || command.version) {
      std::cout << (command.help ? std::string(kUsage)
                                 : tavrolin::program_version_text("tavrolin-samplegen"));
      // Flushing here lets a failed write change the exit status.
      return std::cout.flush() ? 0 : 1;
    }
    if (command.output) {
      write_to_file(*command.output, command.options);
    } else {
      // Has to come before the first output to std::cout; it lets the stream buffer by itself
      // instead of staying in step with stdio.
      std::ios::sync_with_stdio(false);
      tavrolin::samplegen::write_export(std::cout, command.options);
      if (!std::cout) throw std::runtime_error("cannot write to standard output");
    }
    return 0;
  } catch (const RefusedOption&) {
    // getopt_long has already printed the reason, so only the hint is added.
    std::cerr << kTryHelp;
    return kExitUsage;
  } catch (const UsageError& e) {
    std::cerr << "tavrolin-samplegen: " << e.what() << "\n" << kTryHelp;
    return kExitUsage;
  } catch (const std::invalid_argument& e) {
    // invalid_argument is a logic_error, not a UsageError, so it needs its own handler to exit
    // with 64; it also covers one thrown while the export is being written.
    std::cerr << "tavrolin-samplegen: " << e.what() << "\n" << kTryHelp;
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "tavrolin-samplegen: " << e.what() << "\n";
    return 1;
  }
}
