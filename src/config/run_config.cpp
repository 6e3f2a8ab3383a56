/*
 * Turns the text of a TOML file into a RunConfig, then answers by station which settings apply.
 * read_config runs config_of, which parses the file through a ConfigStreamBuffer, checks how the
 * stream ended, and only then hands the tree to ConfigReader. The reader layers values: the common
 * limits start from the defaults, and each station starts from a copy of the common ones, so the
 * common section must be read first. The first complaint throws, so a caller gets a complete
 * configuration or none.
 */
#include "config/run_config.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <system_error>

#include "base/run_error.hpp"
#include "config/config_stream.hpp"

namespace tavrolin {

namespace {

// What a limit's figure may be: any number but NaN, or one that is not negative either (a step,
// a span of time, a count).
enum class Bound { Any, NotNegative };

// Ties a key's spelling to the field it sets through a pointer to member, so that read_limits
// handles each limit in the same loop. A key for another double field needs only a row in the
// table below.
struct LimitKey {
  std::string_view name;
  double QuantityLimits::*field;
  Bound bound;
};

// The keys of a [qc.<quantity>] section: the names of QuantityLimits' fields. The README lists
// the same keys.
constexpr std::array kLimitKeys = {
    LimitKey{"minimum", &QuantityLimits::minimum, Bound::Any},
    LimitKey{"maximum", &QuantityLimits::maximum, Bound::Any},
    LimitKey{"step_1min", &QuantityLimits::step_1min, Bound::NotNegative},
    LimitKey{"step_1min_error", &QuantityLimits::step_1min_error, Bound::NotNegative},
    LimitKey{"step_1h", &QuantityLimits::step_1h, Bound::NotNegative},
    LimitKey{"step_1h_error", &QuantityLimits::step_1h_error, Bound::NotNegative},
    LimitKey{"step_max_gap_minutes", &QuantityLimits::step_max_gap_minutes, Bound::NotNegative},
    LimitKey{"persistence_range", &QuantityLimits::persistence_range, Bound::NotNegative},
    LimitKey{"persistence_minutes", &QuantityLimits::persistence_minutes, Bound::NotNegative},
    LimitKey{"persistence_readings", &QuantityLimits::persistence_readings, Bound::NotNegative},
    LimitKey{"persistence_above", &QuantityLimits::persistence_above, Bound::Any},
    LimitKey{"persistence_below", &QuantityLimits::persistence_below, Bound::Any},
    LimitKey{"plateau_from", &QuantityLimits::plateau_from, Bound::Any},
    LimitKey{"plateau_to", &QuantityLimits::plateau_to, Bound::Any},
    LimitKey{"persistence_saturated", &QuantityLimits::persistence_saturated, Bound::Any},
    LimitKey{"step_in_rain", &QuantityLimits::step_in_rain, Bound::NotNegative},
    LimitKey{"rise_per_minute", &QuantityLimits::rise_per_minute, Bound::NotNegative},
    LimitKey{"rise_envelope_1h", &QuantityLimits::rise_envelope_1h, Bound::NotNegative},
    LimitKey{"neighbours_shift", &QuantityLimits::neighbours_shift, Bound::NotNegative},
    LimitKey{"neighbours_hours", &QuantityLimits::neighbours_hours, Bound::NotNegative},
};

// The section of the tests switched on or off, beside the quantities' sections.
constexpr std::string_view kTestsSection = "tests";

// The operator's entries, each an [[accept]] or [[reject]] table, and their keys.
constexpr std::string_view kAccept = "accept";
constexpr std::string_view kReject = "reject";
// Shared by both kinds of entry; "test" is in the list for accepts, and read_entry refuses it in a
// reject.
constexpr std::array<std::string_view, 6> kEntryKeys = {"station", "quantity", "from",
                                                        "to",      "test",     "note"};

// Words the found type for the "expected ..., not ..." messages. The none case leaves the switch
// and reaches the last return.
std::string_view type_text(toml::node_type type) {
  switch (type) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
    case toml::node_type::floating_point:
      return "a number";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
      return "a date or time";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

// Reads one file, every complaint placed at its line and column.
class ConfigReader {
 public:
  explicit ConfigReader(const std::string& path) : path_(path) {}

  // Unknown sections are refused before anything is read. The known ones are then taken in the
  // order written here, whatever their order in the file, because read_station copies
  // config.limits as it stands at that moment.
  RunConfig read(const toml::table& document) const {
    RunConfig config;
    for (const auto& [key, node] : document) {
      if (key.str() != "qc" && key.str() != "stations" && key.str() != "store" &&
          key.str() != kAccept && key.str() != kReject) {
        fail(key, "unknown section", key.str());
      }
    }
    if (const toml::node* store = document.get("store")) config.store = text_of(*store, "store");
    if (const toml::node* qc = document.get("qc")) {
      // The switches are passed here only; a station's own section passes null instead, so tests
      // are switched for the whole run.
      read_checks(table_of(*qc, "qc"), "qc", config.limits, &config.tests);
    }
    if (const toml::node* stations = document.get("stations")) {
      const toml::table& table = table_of(*stations, "stations");
      // Each costs its limits in memory, and no station line names more.
      if (table.size() > kMostStations) {
        // Checked before the reserve and the copies below, so an oversized table is refused before
        // its limits take up memory.
        fail(stations->source(), "stations: more than " + std::to_string(kMostStations) +
                                     " stations, the most a run takes");
      }
      config.stations.reserve(table.size());
      for (const auto& [id, node] : table) {
        // TOML allows a key once in a table, so no identifier is stored twice and named() has at
        // most one match.
        config.stations.push_back(read_station(std::string(id.str()), node, config.limits));
      }
    }
    if (const toml::node* accepts = document.get(kAccept)) {
      config.word.accepts = read_entries(*accepts, kAccept);
    }
    if (const toml::node* rejects = document.get(kReject)) {
      config.word.rejects = read_entries(*rejects, kReject);
    }
    return config;
  }

  [[noreturn]] void fail(const toml::source_region& at, std::string_view message) const {
    throw ConfigError(path_ + ':' + std::to_string(at.begin.line) + ':' +
                      std::to_string(at.begin.column) + ": " + std::string(message));
  }

 private:
  // Places the complaint at the key rather than at its value, as it is the name that is wrong.
  [[noreturn]] void fail(const toml::key& key, std::string_view what, std::string_view name) const {
    fail(key.source(), std::string(what) + " '" + std::string(name) + "'");
  }

  // The reference points into the parsed document, so it holds only while that document lives.
  const toml::table& table_of(const toml::node& node, std::string_view name) const {
    if (const toml::table* table = node.as_table()) return *table;
    fail(node.source(),
         std::string(name) + ": expected a table, not " + std::string(type_text(node.type())));
  }

  // Takes integers and floating-point values alike, but not a number written as a string. TOML's
  // inf passes here; callers that need a finite range check it themselves.
  double number_of(const toml::node& node, std::string_view name) const {
    if (!node.is_number()) {
      fail(node.source(),
           std::string(name) + ": expected a number, not " + std::string(type_text(node.type())));
    }
    const double value = node.value<double>().value_or(0.0);
    // NaN must stop here: each comparison with it is false, so the checks for negative limits, for
    // minimum against maximum and for coordinates would all let it through.
    if (std::isnan(value)) fail(node.source(), std::string(name) + ": expected a number, not nan");
    return value;
  }

  std::string text_of(const toml::node& node, std::string_view name) const {
    if (const toml::value<std::string>* text = node.as_string()) return text->get();
    fail(node.source(),
         std::string(name) + ": expected a string, not " + std::string(type_text(node.type())));
  }

  // A [<prefix>] section: a section per quantity and, with `tests`, the tests switched off.
  void read_checks(const toml::table& section, const std::string& prefix, QcLimits& limits,
                   QcSwitches* tests) const {
    // The dotted name grows with the depth, such as "qc" and then "qc.<quantity>", so that a
    // message shows the full path of the key.
    for (const auto& [key, node] : section) {
      const std::string name = prefix + '.' + std::string(key.str());
      if (tests != nullptr && key.str() == kTestsSection) {
        read_tests(table_of(node, name), name, *tests);
      } else if (const std::optional<Reading> reading = reading_named(key.str())) {
        // Changes the limits in place: a quantity the section leaves out keeps what `limits`
        // already held.
        read_limits(table_of(node, name), name, limits[*reading]);
      } else {
        fail(key, "unknown section", name);
      }
    }
  }

  // Lays the section's keys over the limits passed in. Keys it does not give keep the earlier
  // layer's values: the defaults for the common section, the common limits for a station.
  void read_limits(const toml::table& section, const std::string& prefix,
                   QuantityLimits& limits) const {
    for (const auto& [key, node] : section) {
      const std::string name = prefix + '.' + std::string(key.str());
      const auto* entry = std::ranges::find(kLimitKeys, key.str(), &LimitKey::name);
      if (entry == kLimitKeys.end()) fail(key, "unknown key", name);
      const double value = number_of(node, name);
      if (entry->bound == Bound::NotNegative && value < 0) {
        fail(node.source(), name + ": a limit cannot be negative");
      }
      limits.*entry->field = value;
    }
    // Checked once all keys are in, since either bound may come from an earlier layer. With a
    // common maximum of 40, a station that sets only minimum = 45 is refused, as 45 is above the
    // inherited 40.
    if (limits.minimum > limits.maximum) {
      fail(section.source(), prefix + ": the minimum is above the maximum");
    }
  }

  void read_tests(const toml::table& section, const std::string& prefix, QcSwitches& tests) const {
    for (const auto& [key, node] : section) {
      const std::string name = prefix + '.' + std::string(key.str());
      const std::optional<QcTest> test = test_named(key.str());
      if (!test) fail(key, "unknown test", name);
      // Only a TOML boolean will do; 1 or "true" in quotes gives a null pointer and is refused.
      const toml::value<bool>* on = node.as_boolean();
      if (on == nullptr) {
        fail(node.source(),
             name + ": expected true or false, not " + std::string(type_text(node.type())));
      }
      // The enumerator's value is the index into the switches, and a test the section does not
      // name keeps its state.
      tests.on[static_cast<std::size_t>(*test)] = on->get();
    }
  }

  std::vector<OperatorEntry> read_entries(const toml::node& node, std::string_view name) const {
    const toml::array* entries = node.as_array();
    // A single [accept] table is not an array and is refused too; the message shows the double
    // brackets needed.
    if (entries == nullptr || !entries->is_array_of_tables()) {
      fail(node.source(), std::string(name) + ": expected [[" + std::string(name) + "]] tables");
    }
    std::vector<OperatorEntry> read;
    // The check above makes as_table() non-null for each element. Entries keep the order of the
    // file.
    for (const toml::node& entry : *entries) read.push_back(read_entry(*entry.as_table(), name));
    return read;
  }

  // An [[accept]] or [[reject]]: a station's quantity over a span of instants, with a note, and
  // for an accept the test whose findings it settles.
  OperatorEntry read_entry(const toml::table& table, std::string_view name) const {
    const std::string prefix(name);
    const bool accept = name == kAccept;
    // Keys are checked before any value is read, so a misspelt key is named as such instead of
    // showing up as a missing one.
    for (const auto& [key, node] : table) {
      const bool known = std::ranges::find(kEntryKeys, key.str()) != kEntryKeys.end() &&
                         (accept || key.str() != "test");
      if (!known) fail(key, "unknown key", prefix + '.' + std::string(key.str()));
    }
    OperatorEntry entry;
    // Keeps the file and the line of the entry's table, without a column, in the entry itself, so
    // it can be traced to its place after the document is gone.
    entry.where = path_ + ':' + std::to_string(table.source().begin.line);
    entry.station_id = text_of(required(table, "station", prefix), prefix + ".station");
    const toml::node& quantity = required(table, "quantity", prefix);
    const std::optional<Reading> reading = reading_named(text_of(quantity, prefix + ".quantity"));
    if (!reading) fail(quantity.source(), prefix + ".quantity: unknown quantity");
    entry.reading = *reading;
    // Both ends are looked up before either is converted, so a missing "to" is reported ahead of a
    // malformed "from".
    const toml::node& from = required(table, "from", prefix);
    const toml::node& to = required(table, "to", prefix);
    entry.utc_from = instant_of(from, prefix + ".from");
    entry.utc_to = instant_of(to, prefix + ".to");
    // Equal ends pass; only an end before its start is refused, and the complaint points at "to".
    if (entry.utc_from > entry.utc_to) fail(to.source(), prefix + ".to: before from");
    if (const toml::node* test = table.get("test")) {
      const std::optional<QcTest> named = test_named(text_of(*test, prefix + ".test"));
      // The operator's own test cannot be named in an entry and gets the same message as an
      // unknown name. Without a "test" key, entry.test keeps its initial value.
      if (!named || *named == QcTest::Operator)
        fail(test->source(), prefix + ".test: unknown test");
      entry.test = named;
    }
    if (const toml::node* note = table.get("note")) entry.note = text_of(*note, prefix + ".note");
    return entry;
  }

  // With no key to point at, the complaint is placed at the table that lacks it.
  const toml::node& required(const toml::table& table, std::string_view key,
                             const std::string& prefix) const {
    if (const toml::node* node = table.get(key)) return *node;
    fail(table.source(), prefix + ": no " + std::string(key));
  }

  // The instant must be a quoted string: written bare, TOML reads it as a date-time and text_of
  // refuses it as "a date or time".
  std::int64_t instant_of(const toml::node& node, const std::string& name) const {
    const std::optional<std::int64_t> minutes = iso_instant_minutes(text_of(node, name));
    if (!minutes)
      fail(node.source(), name + ": expected an instant such as 2024-07-14T14:05+02:00");
    return *minutes;
  }

  // The bound itself is allowed: with a bound of 90, both 90 and -90 pass and 90.5 is refused. An
  // infinite value, which number_of lets through, fails here.
  double coordinate(const toml::node& node, const std::string& name, int bound) const {
    const double value = number_of(node, name);
    if (std::abs(value) > bound) {
      fail(node.source(), name + ": expected degrees from -" + std::to_string(bound) + " to " +
                              std::to_string(bound));
    }
    return value;
  }

  StationSettings read_station(std::string id, const toml::node& node,
                               const QcLimits& common) const {
    // Built before `id` is moved into the station on the next line, after which its content can no
    // longer be relied on.
    const std::string prefix = "stations." + id;
    // The common limits are copied whole, so the station's own section below changes this copy and
    // neither the common limits nor another station.
    StationSettings station{std::move(id), common, {}};
    StationInfo& info = station.info;
    for (const auto& [key, value] : table_of(node, prefix)) {
      const std::string name = prefix + '.' + std::string(key.str());
      if (key.str() == "name") {
        info.name = text_of(value, name);
      } else if (key.str() == "latitude") {
        info.latitude = coordinate(value, name, 90);
      } else if (key.str() == "longitude") {
        info.longitude = coordinate(value, name, 180);
      } else if (key.str() == "elevation") {
        info.elevation = number_of(value, name);
      } else if (key.str() == "wmo_index") {
        // Read as a string because the digits matter, not the number: "01234" keeps its leading
        // zero, while TOML does not allow an integer to begin with one.
        info.wmo_index = text_of(value, name);
        if (info.wmo_index.size() != 5 ||
            !std::ranges::all_of(info.wmo_index, [](char c) { return c >= '0' && c <= '9'; })) {
          fail(value.source(), name + ": expected five digits");
        }
      } else if (key.str() == "qc") {
        read_checks(table_of(value, name), name, station.limits, nullptr);
      } else {
        fail(key, "unknown key", name);
      }
    }
    return station;
  }

  std::string path_;
};

}  // namespace

// Returns null for a station the file does not name. The pointer leads into `stations` and must
// not be kept past a change to that vector.
const StationSettings* RunConfig::named(std::string_view id) const {
  const auto found = std::ranges::find(stations, id, &StationSettings::id);
  return found == stations.end() ? nullptr : &*found;
}

// One element per table entry, in the table's order, so that the same index serves both. For a
// table of A, B and C and a file that names only B, the result is the common limits, B's, and the
// common limits again. Stations the file names but the table lacks are ignored.
std::vector<QcLimits> RunConfig::limits_of(const StationTable& table) const {
  std::vector<QcLimits> by_station;
  for (const std::string& id : table.TabIdStations) {
    const StationSettings* station = named(id);
    by_station.push_back(station != nullptr ? station->limits : limits);
  }
  return by_station;
}

// Runs parallel to the table as limits_of does, with an empty description for a station the file
// does not name.
std::vector<StationInfo> RunConfig::info_of(const StationTable& table) const {
  std::vector<StationInfo> by_station;
  for (const std::string& id : table.TabIdStations) {
    const StationSettings* station = named(id);
    by_station.push_back(station != nullptr ? station->info : StationInfo{});
  }
  return by_station;
}

namespace {

// The configuration of the file at `path`.
RunConfig config_of(const std::string& path, SystemCalls& calls) {
  // Declared before the stream, which keeps a pointer to it, so that it is destroyed after the
  // stream.
  ConfigStreamBuffer buffer(path, calls);
  std::istream stream(&buffer);
  const ConfigReader reader(path);
  toml::table document;
  try {
    document = toml::parse(stream, path);
  } catch (const toml::parse_error& error) {
    // A read that failed, or stopped at the limit, ends the text early, which the parser may
    // take for a fault of its own.
    if (buffer.read_error() == 0 && !buffer.too_large()) {
      reader.fail(error.source(), error.description());
    }
  }
  // Tested even when parsing succeeded: a text cut off after a complete line is still valid TOML
  // and would pass for a whole configuration with settings missing. When the catch above swallows
  // an error, one of these two throws follows.
  if (buffer.too_large()) throw ConfigError(buffer.too_large_text());
  if (buffer.read_error() != 0) {
    // A failed read is a RunError, not a ConfigError: the fault is not in what the file says.
    throw RunError(std::generic_category().message(buffer.read_error()), path);
  }
  return reader.read(document);
}

}  // namespace

// The whole of config_of runs inside the wrapper, so the parser's tree and the stations' copies of
// the limits are both covered.
RunConfig read_config(const std::string& path, SystemCalls& calls) {
  // A document too large for the memory names the file, as any failure to read it does.
  return naming_out_of_memory(path, [&] { return config_of(path, calls); });
}

}  // namespace tavrolin
