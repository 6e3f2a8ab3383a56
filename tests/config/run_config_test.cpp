// The configuration file: the example in doc/ loads with what it says, a station's limits stand
// on the common ones, and every wrong key, type or value is told at its line and column.
#include "config/run_config.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/run_error.hpp"
#include "config/config_stream.hpp"
#include "export/station_table.hpp"
#include "support/faulty_calls.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

// Writes small TOML texts into a temporary folder, loads them with read_config, and compares the
// parsed values or the exact error text. Most tests go through read, which writes the text to
// path() and loads it, or through complaint, which turns the ConfigError thrown on the way into a
// string. Each test has its own fixture object and so its own folder_, while the cases inside one
// test reuse the same file name, so expected messages can be built from path(). The last tests
// replace the system calls to fail a chosen call, to misreport the file's size, and to check that
// what was opened is closed.
class ConfigFile : public ::testing::Test {
 protected:
  // The file `text` read as --config reads it.
  RunConfig read(const std::string& text, SystemCalls& calls = operating_system()) const {
    // The text is not written through `calls`, so a fault set on the nth call, and the counts of
    // opens and closes, concern read_config alone.
    test::write_file(path(), text);
    return read_config(path(), calls);
  }
  // The complaint about the file `text`.
  std::string complaint(const std::string& text) const {
    // Only ConfigError becomes text here; an exception of an unrelated type leaves the helper and
    // fails the test.
    try {
      read(text);
    } catch (const ConfigError& error) {
      return error.what();
    }
    // Reached when the text loaded without error. The expected messages start with the file's
    // path, so a mistake that was accepted shows up as a mismatch.
    return "no complaint";
  }
  std::string path() const { return (folder_.path() / "tavrolin.toml").string(); }

  test::TempDir folder_;
};

TEST_F(ConfigFile, TheExampleFileSetsWhatItSays) {
  // The values below repeat those of the example file, so a change to its settings needs the same
  // change here.
  const RunConfig config = read_config(TAVROLIN_EXAMPLE_CONFIG, operating_system());
  const QuantityLimits& temperature = config.limits[Reading::Temperature];
  EXPECT_EQ(temperature.minimum, -40);
  EXPECT_EQ(temperature.step_1min_error, 6);
  EXPECT_EQ(temperature.persistence_below, 45);
  EXPECT_EQ(temperature.rise_per_minute, kNoLimit);
  EXPECT_EQ(config.limits[Reading::Rain].rise_per_minute, 30);
  EXPECT_EQ(temperature.neighbours_shift, 1.5);
  EXPECT_EQ(temperature.neighbours_hours, 8);
  EXPECT_FALSE(config.tests[QcTest::Persistence]);
  EXPECT_TRUE(config.tests[QcTest::Spike]);

  // The header names three stations, 1001, 1002 and 2001, and info_of is expected to give one
  // entry for each, in that order.
  const StationTable stations = discover_stations(";ISS 01;1001;;ISS 02;1002;;BAR 01;2001");
  const std::vector<StationInfo> info = config.info_of(stations);
  ASSERT_EQ(info.size(), 3U);
  EXPECT_EQ(info[0].name, "Roof of the school");
  EXPECT_EQ(info[0].latitude, 48.1147);
  EXPECT_EQ(info[0].longitude, -1.6794);
  EXPECT_EQ(info[0].elevation, 35);
  EXPECT_EQ(info[0].wmo_index, "07130");
  // Station 1002 has no details in the file but still gets an entry, an empty one, so the indexes
  // stay in step with the stations.
  EXPECT_TRUE(info[1].empty());
  EXPECT_EQ(info[2].name, "Barometer in the hall");
  EXPECT_FALSE(info[2].latitude);
}

// A station's own limits go on top of the file's common ones, which go on top of the defaults;
// a station the file does not name has the common ones.
TEST_F(ConfigFile, AStationsLimitsStandOnTheCommonOnes) {
  // The station's section stands before the common one on purpose: 1002 must still get step_1min
  // 1.5 from the section below it, so the result cannot depend on the order of the sections.
  const RunConfig config = read(
      "[stations.1002.qc.temperature]\n"
      "maximum = 45\n"
      "[qc.temperature]\n"
      "step_1min = 1.5\n");
  const StationTable stations = discover_stations(";ISS 01;1001;;ISS 02;1002");
  const std::vector<QcLimits> limits = config.limits_of(stations);
  ASSERT_EQ(limits.size(), 2U);
  EXPECT_EQ(limits[0][Reading::Temperature].step_1min, 1.5);
  // The 45 set for 1002 must not leak into 1001, which keeps the default maximum.
  EXPECT_EQ(limits[0][Reading::Temperature].maximum, kDefaultLimits[Reading::Temperature].maximum);
  EXPECT_EQ(limits[1][Reading::Temperature].step_1min, 1.5);
  EXPECT_EQ(limits[1][Reading::Temperature].maximum, 45);
  // The merge goes field by field: setting a maximum for 1002 leaves its minimum at the default.
  EXPECT_EQ(limits[1][Reading::Temperature].minimum, kDefaultLimits[Reading::Temperature].minimum);
  EXPECT_EQ(limits[1][Reading::Pressure].step_1min, kDefaultLimits[Reading::Pressure].step_1min);
}

TEST_F(ConfigFile, AnEmptyFileKeepsTheDefaults) {
  const RunConfig config = read("# nothing\n");
  for (const Reading reading :
       {Reading::Temperature, Reading::Humidity, Reading::Gust, Reading::Rain, Reading::Pressure}) {
    EXPECT_EQ(config.limits[reading].maximum, kDefaultLimits[reading].maximum);
    EXPECT_EQ(config.limits[reading].step_1min, kDefaultLimits[reading].step_1min);
    EXPECT_EQ(config.limits[reading].persistence_range, kDefaultLimits[reading].persistence_range);
  }
  // Compares the switches with those of a default-constructed QcSwitches, so the expectation
  // follows the defaults if they change.
  EXPECT_EQ(config.tests.on, QcSwitches{}.on);
  EXPECT_TRUE(config.stations.empty());
}

TEST_F(ConfigFile, EveryWrongKeyTypeOrValueIsToldAtItsPlace) {
  // Each pair is a text and its message without the path. Lines and columns count from 1: an
  // unknown key is placed at the key, a wrong type at the value, so in "step_1min = -1" the value
  // stands at column 13. A minimum above the maximum involves two keys and is placed at the
  // table's header, 1:1. In [stations.a.qc.tests] the place is that of the last part, column 16.
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Wrong keys.
      {"[qc.wind]\n", "1:5: unknown section 'qc.wind'"},
      {"[limits]\n", "1:2: unknown section 'limits'"},
      {"[qc.temperature]\nstep_1m = 3\n", "2:1: unknown key 'qc.temperature.step_1m'"},
      {"[qc.tests]\nspikes = false\n", "2:1: unknown test 'qc.tests.spikes'"},
      {"[stations.a]\nheight = 3\n", "2:1: unknown key 'stations.a.height'"},
      {"[stations.a.qc.tests]\nspike = false\n", "1:16: unknown section 'stations.a.qc.tests'"},
      // Wrong types.
      {"[qc.temperature]\nstep_1min = \"3\"\n",
       "2:13: qc.temperature.step_1min: expected a number, not a string"},
      {"[qc.tests]\nspike = 0\n", "2:9: qc.tests.spike: expected true or false, not a number"},
      {"qc = 3\n", "1:6: qc: expected a table, not a number"},
      {"[qc]\ngust = [1]\n", "2:8: qc.gust: expected a table, not an array"},
      {"[stations.a]\nname = 2024-01-01\n",
       "2:8: stations.a.name: expected a string, not a date or time"},
      {"[stations.a]\nwmo_index = 7130\n",
       "2:13: stations.a.wmo_index: expected a string, not a number"},
      // Wrong values.
      {"[qc.temperature]\nstep_1min = -1\n",
       "2:13: qc.temperature.step_1min: a limit cannot be negative"},
      {"[qc.gust]\nmaximum = nan\n", "2:11: qc.gust.maximum: expected a number, not nan"},
      {"[qc.humidity]\nminimum = 50\nmaximum = 40\n",
       "1:1: qc.humidity: the minimum is above the maximum"},
      {"[stations.a]\nlatitude = 90.5\n",
       "2:12: stations.a.latitude: expected degrees from -90 to 90"},
      {"[stations.a]\nlongitude = -181\n",
       "2:13: stations.a.longitude: expected degrees from -180 to 180"},
      {"[stations.a]\nwmo_index = \"713\"\n", "2:13: stations.a.wmo_index: expected five digits"},
      // No TOML at all.
      {"[qc.temperature\n", "1:16: Error while parsing table header: expected ']', saw '\\n'"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(complaint(text), path() + ':' + message) << text;
  }
}

// The operator's word: each [[accept]] and [[reject]] in the file's order, its span as instants
// with their offsets, and the line it stands on for the run to name it.
TEST_F(ConfigFile, AcceptsAndRejectsAreReadWithTheirSpansAndPlaces) {
  const RunConfig config = read(
      "[[accept]]\n"
      "station = \"1001\"\n"
      "quantity = \"humidity\"\n"
      "from = \"2024-03-05T12:00+01:00\"\n"
      "to = \"2024-03-05T18:30+01:00\"\n"
      "test = \"persistence\"\n"
      "note = \"fog\"\n"
      "[[reject]]\n"
      "station = \"2001\"\n"
      "quantity = \"pressure\"\n"
      "from = \"2024-03-06T00:00+00:00\"\n"
      "to = \"2024-03-06T00:00+00:00\"\n"
      "[[accept]]\n"
      "station = \"1001\"\n"
      "quantity = \"gust\"\n"
      "from = \"2024-03-07T00:00-02:00\"\n"
      "to = \"2024-03-08T00:00-02:00\"\n");
  ASSERT_EQ(config.word.accepts.size(), 2U);
  ASSERT_EQ(config.word.rejects.size(), 1U);
  const OperatorEntry& fog = config.word.accepts[0];
  EXPECT_EQ(fog.station_id, "1001");
  EXPECT_EQ(fog.reading, Reading::Humidity);
  // Instants count in minutes: 12:00 to 18:30 at the same offset is 390.
  EXPECT_EQ(fog.utc_to - fog.utc_from, 6 * 60 + 30);
  // The offset is taken off: 12:00+01:00 and 11:00+00:00 are the same instant.
  EXPECT_EQ(fog.utc_from, *iso_instant_minutes("2024-03-05T11:00+00:00"));
  EXPECT_EQ(fog.test, QcTest::Persistence);
  EXPECT_EQ(fog.note, "fog");
  EXPECT_EQ(fog.where, path() + ":1");
  // An accept without a test keeps it unset rather than falling back to one of the tests.
  EXPECT_FALSE(config.word.accepts[1].test);
  EXPECT_EQ(config.word.accepts[1].utc_to - config.word.accepts[1].utc_from, 24 * 60);
  EXPECT_EQ(config.word.accepts[1].where, path() + ":13");
  EXPECT_EQ(config.word.rejects[0].reading, Reading::Pressure);
  EXPECT_EQ(config.word.rejects[0].note, "");
  // The place is the line of the block's header, here the eighth. This reject also has from equal
  // to to, which is a valid span.
  EXPECT_EQ(config.word.rejects[0].where, path() + ":8");
}

TEST_F(ConfigFile, EveryWrongAcceptOrRejectIsToldAtItsPlace) {
  // Each piece is one line, so the order in which a case joins them gives the line in its message:
  // header 1, station 2, quantity 3, from 4, to 5, and an extra key 6.
  const std::string station = "station = \"A\"\n";
  const std::string quantity = "quantity = \"temperature\"\n";
  const std::string from = "from = \"2024-03-05T12:00+01:00\"\n";
  const std::string to = "to = \"2024-03-05T13:00+01:00\"\n";
  // A missing key has no place of its own and is told at the block's header, 1:1. With from at
  // 14:00 and to at 13:00, the complaint is placed at the value of to, 5:6. A reject takes no test
  // key, and "operator" is refused as the test of an accept.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[[accept]]\n" + quantity + from + to, "1:1: accept: no station"},
      {"[[reject]]\n" + station + from + to, "1:1: reject: no quantity"},
      {"[[accept]]\n" + station + quantity + to, "1:1: accept: no from"},
      {"[[accept]]\nstation = 1001\n" + quantity + from + to,
       "2:11: accept.station: expected a string, not a number"},
      {"[[accept]]\n" + station + "quantity = \"wind\"\n" + from + to,
       "3:12: accept.quantity: unknown quantity"},
      {"[[accept]]\n" + station + quantity + "from = \"2024-02-30T12:00+01:00\"\n" + to,
       "4:8: accept.from: expected an instant such as 2024-07-14T14:05+02:00"},
      {"[[accept]]\n" + station + quantity + "from = \"2024-03-05 12:00\"\n" + to,
       "4:8: accept.from: expected an instant such as 2024-07-14T14:05+02:00"},
      {"[[accept]]\n" + station + quantity + "from = \"2024-03-05T14:00+01:00\"\n" + to,
       "5:6: accept.to: before from"},
      {"[[accept]]\n" + station + quantity + from + to + "test = \"stuck\"\n",
       "6:8: accept.test: unknown test"},
      {"[[accept]]\n" + station + quantity + from + to + "test = \"operator\"\n",
       "6:8: accept.test: unknown test"},
      {"[[reject]]\n" + station + quantity + from + to + "test = \"range\"\n",
       "6:1: unknown key 'reject.test'"},
      {"[[accept]]\n" + station + quantity + from + to + "notes = \"\"\n",
       "6:1: unknown key 'accept.notes'"},
      {"[[accept]]\n" + station + quantity + from + to + "note = 3\n",
       "6:8: accept.note: expected a string, not a number"},
      {"accept = 3\n", "1:10: accept: expected [[accept]] tables"},
      {"[accept]\n" + station, "1:1: accept: expected [[accept]] tables"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(complaint(text), path() + ':' + message) << text;
  }
}

// The file goes through a bounded buffer: a complaint past its first few kilobytes is placed as
// well, and a byte-order mark is no fault.
TEST_F(ConfigFile, PlacesHoldPastTheFirstBufferAndAfterAByteOrderMark) {
  std::string text = "\xEF\xBB\xBF[qc.rain]\n";
  for (int i = 0; i < 1000; ++i) text += "# a comment line, to fill the buffers\n";
  EXPECT_EQ(complaint(text + "rise_per_minute = \"a\"\n"),
            path() + ":1002:19: qc.rain.rise_per_minute: expected a number, not a string");
  // The same long text with a good value must load, which shows that the mark and the buffer's
  // edges leave the settings intact.
  EXPECT_EQ(read(text + "rise_per_minute = 12\n").limits[Reading::Rain].rise_per_minute, 12);
}

TEST_F(ConfigFile, AFileThatDoesNotOpenOrCannotBeReadIsTold) {
  try {
    read_config(path() + ".missing", operating_system());
    ADD_FAILURE() << "no error";
  } catch (const ConfigError& error) {
    EXPECT_EQ(error.what(), "tavrolin: --config " + path() + ".missing: No such file or directory");
  }
  test::FaultyCalls no_status;
  // The open succeeds and the first fstat fails, so the file has to be closed on the way out of
  // the error.
  no_status.fail(test::Call::Fstat, 1, EIO);
  try {
    read("[qc.gust]\n", no_status);
    ADD_FAILURE() << "no error on fstat";
  } catch (const ConfigError& error) {
    EXPECT_EQ(error.what(), "tavrolin: --config " + path() + ": Input/output error");
  }
  EXPECT_EQ(no_status.count(test::Call::Open), no_status.count(test::Call::Close));
  // The 300 comment lines make 8700 bytes, so that a second read is there to fail. An error while
  // reading is caught as a RunError, and its diagnostic names the path without the "--config" of
  // the errors above.
  for (const int nth : {1, 2}) {
    test::FaultyCalls calls;
    calls.fail(test::Call::Read, nth, EIO);
    std::string text;
    for (int i = 0; i < 300; ++i) text += "# filling more than one read\n";
    try {
      read(text + "[qc.gust]\nmaximum = 200\n", calls);
      ADD_FAILURE() << "no error on read " << nth;
    } catch (const RunError& error) {
      EXPECT_EQ(error.diagnostic(), path() + ": Input/output error");
    }
    EXPECT_EQ(calls.count(test::Call::Open), calls.count(test::Call::Close));
  }
}

// A file that would take the run's memory, or that no reader could finish, is told by its name
// before any parsing: a FIFO is not waited on, a folder or a device is no file of settings.
TEST_F(ConfigFile, SpecialFilesAndFilesPastTheLimitsAreTold) {
  // Opening a FIFO for reading normally waits for a writer, and none comes here: a read_config
  // that waited would hang this test instead of failing it.
  const std::string fifo = (folder_.path() / "fifo.toml").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string message;
  };
  const std::string folder = folder_.path().string();
  for (const Case& c : {
           Case{fifo, "tavrolin: --config " + fifo + ": not a regular file: a FIFO"},
           Case{folder, "tavrolin: --config " + folder + ": not a regular file: a folder"},
           Case{"/dev/zero", "tavrolin: --config /dev/zero: not a regular file: a device"},
       }) {
    try {
      read_config(c.path, operating_system());
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const ConfigError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  const std::string too_large =
      path() + ": more than 1 MiB, the most a configuration file may hold";
  // One '#', the dashes and one newline add up to kMostConfigBytes exactly; the newline added
  // below makes it one byte too many.
  std::string comment = "#" + std::string(kMostConfigBytes - 2, '-') + "\n";
  EXPECT_EQ(read(comment).stations.size(), 0u);  // 1 MiB exactly
  EXPECT_EQ(complaint(comment + "\n"), too_large);
  std::string stations;
  // The <= makes one station more than the limit, s0 to s10000. At ten bytes or fewer each they
  // stay far below 1 MiB, so the size limit cannot answer first.
  for (std::size_t i = 0; i <= kMostStations; ++i) stations += "s" + std::to_string(i) + "={},";
  // Drops the last comma, since TOML 1.0 allows none at the end of an inline table and the text
  // would fail as a syntax error.
  stations.pop_back();
  EXPECT_EQ(complaint("stations = {" + stations + "}\n"),
            path() + ":1:12: stations: more than 10000 stations, the most a run takes");
}

// A file that grows past the limit while it is read is told as one past it at the start.
TEST_F(ConfigFile, AFileGrowingPastTheLimitIsTold) {
  // Only the size is falsified; the rest of the status is the real file's, so it still passes as a
  // regular file. The limit then has to be found from the bytes read, not from fstat.
  struct GrowingFile final : public test::FaultyCalls {
    int fstat(int fd, struct stat* status) override {
      const int result = FaultyCalls::fstat(fd, status);
      status->st_size = 10;  // as it was when the run looked
      return result;
    }
  } calls;
  try {
    // Blank lines are valid TOML, so the size is the one thing wrong with this file.
    read(std::string(kMostConfigBytes + 1, '\n'), calls);
    ADD_FAILURE() << "no error";
  } catch (const ConfigError& error) {
    EXPECT_EQ(error.what(), path() + ": more than 1 MiB, the most a configuration file may hold");
  }
  // The file must be closed too when the reading is given up partway.
  EXPECT_EQ(calls.count(test::Call::Open), calls.count(test::Call::Close));
}

}  // namespace
}  // namespace tavrolin
