// --config in process: the file's limits and tests reach the checks of the month, of the month
// caught up and of the history, its station details reach the page, the summary never changes,
// and a mistake in the file is a bad command line that writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_in_process.hpp"
#include "support/export_text.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

using test::read_file;
using test::write_file;

// At this clock the month under way is March 2024, with the 14 days before the 15th complete.
const LocalClock kMidMarch{2024, 3, 15, 10};

// GoogleTest builds a new fixture for each test, so the exports, config and output files of one
// test are not shared with another through `folder_`.
class ConfigRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write_export(2024, 1);
    folder_.write_export(2024, 2);
    folder_.write_export(2024, 3);
  }
  std::string path(const std::string& name) const { return folder_.path_of(name).string(); }
  // Uses one fixed file name, so a second call replaces the first text, and a path returned
  // earlier then leads to the new one. Call it just before the run that should read it.
  std::string config(const std::string& text) const {
    write_file(path("tavrolin.toml"), text);
    return path("tavrolin.toml");
  }
  // The readings of a quality table flagged by `test`, or by any test.
  std::vector<std::string> flagged(const std::string& table, const std::string& test = "") const {
    std::vector<std::string> rows;
    std::istringstream in(read_file(path(table)));
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
      // The commas on both sides make the match a whole field: `step` does not match a longer name
      // that contains it. An empty `test` keeps each row after the header.
      if (test.empty() || line.find(',' + test + ',') != std::string::npos) rows.push_back(line);
    }
    return rows;
  }

  test::RunFolder folder_;
};

TEST_F(ConfigRun, ALoweredLimitFlagsMoreATestOffFlagsNothingAndTheSummaryStays) {
  ASSERT_EQ(folder_.run_with({"--report"}, kMidMarch).status, kExitSuccess);
  const std::string summary = read_file(path("Tavrolin_2024-03.csv"));
  // Counted before the next run, which writes its table under the same name.
  const std::size_t by_default = flagged("Tavrolin_2024-03.qc.csv", "step").size();

  const std::string lowered = config("[qc.temperature]\nstep_1min = 0.2\nstep_1h = 0.3\n");
  const auto with = folder_.run_with({"--report", "--config", lowered}, kMidMarch);
  ASSERT_EQ(with.status, kExitSuccess) << with.err;
  EXPECT_GT(flagged("Tavrolin_2024-03.qc.csv", "step").size(), by_default + 10);
  EXPECT_EQ(read_file(path("Tavrolin_2024-03.csv")), summary);

  // The lowered limits stay in this text, so the steps flagged by the run above would be flagged
  // again if `step = false` had no effect.
  const std::string off = config(
      "[qc.temperature]\nstep_1min = 0.2\nstep_1h = 0.3\n"
      "[qc.tests]\nstep = false\nspike = false\n");
  ASSERT_EQ(folder_.run_with({"--report", "--config", off}, kMidMarch).status, kExitSuccess);
  EXPECT_EQ(flagged("Tavrolin_2024-03.qc.csv", "step").size(), 0U);
  EXPECT_EQ(flagged("Tavrolin_2024-03.qc.csv", "spike").size(), 0U);
}

// The month caught up is checked with the same file.
TEST_F(ConfigRun, TheMonthCaughtUpIsCheckedByTheFileToo) {
  const std::string lowered = config("[qc.pressure]\nstep_1min = 0.01\n");
  const auto result =
      folder_.run_with({"--report", "--catch-up", "--config=" + lowered}, kMidMarch);
  ASSERT_EQ(result.status, kExitSuccess) << result.err;
  // The clock is in March, yet February's table is read: it is the month `--catch-up` adds.
  EXPECT_FALSE(flagged("Tavrolin_2024-02.qc.csv", "step").empty());
}

// A station's own limit applies to it alone: only it has readings above 12 °C flagged.
TEST_F(ConfigRun, AStationsOwnLimitIsItsAlone) {
  const std::string file = config("[stations.1002.qc.temperature]\nmaximum = 12\n");
  ASSERT_EQ(folder_.run_with({"--report", "--config", file}, kMidMarch).status, kExitSuccess);
  const std::vector<std::string> range = flagged("Tavrolin_2024-03.qc.csv", "range");
  // `all_of` is true for an empty list, so without this check a limit that flagged nothing would
  // pass.
  ASSERT_FALSE(range.empty());
  EXPECT_TRUE(std::ranges::all_of(range, [](const std::string& row) {
    return row.find(",1002,temperature,") != std::string::npos;
  }));
}

TEST_F(ConfigRun, TheStationsDetailsAreOnThePageEscaped) {
  // Station 1001 sets each detail and 1002 only two, to show that absent ones leave no gap or
  // separator. The sign becomes a letter: -33.5 gives 33.5° S and -1.5 gives 1.5° W. The index is
  // quoted, which keeps the leading zero of 07130.
  const std::string file = config(
      "[stations.1001]\nname = \"Roof <east>\"\nlatitude = -33.5\nlongitude = 151.25\n"
      "elevation = 12\nwmo_index = \"94768\"\n"
      "[stations.1002]\nlongitude = -1.5\nwmo_index = \"07130\"\n");
  ASSERT_EQ(folder_.run_with({"--report", "--config", file}, kMidMarch).status, kExitSuccess);
  const std::string page = read_file(path("Tavrolin_2024-03.html"));
  EXPECT_NE(page.find("<small>Roof &lt;east&gt; · 33.5° S, 151.25° E · 12 m · WMO 94768</small>"),
            std::string::npos);
  EXPECT_NE(page.find("<small>1.5° W · WMO 07130</small>"), std::string::npos);

  // The config file is still in the folder, but this run does not name it, so the rewritten page
  // must carry no station details.
  ASSERT_EQ(folder_.run_with({"--report"}, kMidMarch).status, kExitSuccess);
  EXPECT_EQ(read_file(path("Tavrolin_2024-03.html")).find("<br><small>"), std::string::npos);
}

// Every page is titled with the site that the reference export's header names, or else with what
// the file says of the first station it describes, the records' as their latest month's page; the
// month's page links to the records' once they are there, and the folder's index lists every
// page.
TEST_F(ConfigRun, ThePagesAreTitledWithTheSiteAndLinkedThroughTheIndex) {
  const auto title_of = [&](const std::string& name) {
    const std::string page = read_file(path(name));
    const std::size_t at = page.find("<title>") + 7;
    return page.substr(at, page.find("</title>") - at);
  };
  ASSERT_EQ(folder_.run_with({"--report"}, kMidMarch).status, kExitSuccess);
  EXPECT_EQ(title_of("Tavrolin_2024-03.html"), "Quarn · Tavrolin 2024-03: the month at a glance");

  // Without a site line in March's export, February's names it; without one in either, the
  // configuration's details do.
  for (const char* name : {"Quarn_2024-03.txt", "Quarn_2024-02.txt"}) {
    std::string text = read_file(path(name));
    const std::string line = "\nSite;Quarn\r\n";
    const std::size_t site = text.find(line);
    ASSERT_NE(site, std::string::npos);
    text.replace(site, line.size(), "\nLieu;Quarn\r\n");
    write_file(path(name), text);
    if (std::string(name) != "Quarn_2024-03.txt") continue;
    ASSERT_EQ(folder_.run_with({"--report"}, kMidMarch).status, kExitSuccess);
    EXPECT_EQ(title_of("Tavrolin_2024-03.html"), "Quarn · Tavrolin 2024-03: the month at a glance");
  }
  const std::string file = config("[stations.1002]\nname = \"Roof\"\nelevation = 35\n");
  ASSERT_EQ(folder_.run_with({"--report", "--config", file}, kMidMarch).status, kExitSuccess);
  EXPECT_EQ(title_of("Tavrolin_2024-03.html"),
            "Roof · 35 m · Tavrolin 2024-03: the month at a glance");
  ASSERT_EQ(folder_.run_with({"--report"}, kMidMarch).status, kExitSuccess);
  EXPECT_EQ(title_of("Tavrolin_2024-03.html"), "Tavrolin 2024-03: the month at a glance");

  const auto records =
      folder_.run_with({"--records", "--dir", folder_.folder(), "--config", file}, kMidMarch);
  ASSERT_EQ(records.status, kExitSuccess) << records.err;
  // The records are titled as the page of their latest month, February, whose export names no
  // site but January's does.
  EXPECT_EQ(title_of("Tavrolin_records.html"), "Quarn · Tavrolin: the stations’ records");
  EXPECT_EQ(read_file(path("Tavrolin_2024-03.html")).find("Tavrolin_records.html"),
            std::string::npos);
  ASSERT_EQ(folder_.run_with({"--report"}, kMidMarch).status, kExitSuccess);
  EXPECT_NE(read_file(path("Tavrolin_2024-03.html"))
                .find("<li><a href=\"Tavrolin_records.html\">Records</a></li><li><a "
                      "href=\"index.html\">All pages</a></li>"),
            std::string::npos);
  const std::string index = read_file(path("index.html"));
  EXPECT_NE(index.find("<a href=\"Tavrolin_records.html\">"), std::string::npos) << index;
  EXPECT_NE(index.find("<a href=\"Tavrolin_2024-03.html\">March 2024</a>"), std::string::npos);
}

// The records leave out readings the checks call errors: a lowered maximum caps them.
TEST_F(ConfigRun, TheRecordsAreCheckedByTheFile) {
  const std::string file = config("[qc.temperature]\nmaximum = 5\n");
  const auto result =
      folder_.run_with({"--records", "--dir", folder_.folder(), "--config", file}, kMidMarch);
  ASSERT_EQ(result.status, kExitSuccess) << result.err;
  std::istringstream in(read_file(path("Tavrolin_records.csv")));
  int temperatures = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(",temp_max_highest,") == std::string::npos) continue;
    // 18 is the length of `,temp_max_highest,` with both commas, so `value` is the index just
    // after it. In a row starting `1001,temp_max_highest,4.8,` the match is at 4, `value` is 22
    // and the next comma at 25, which leaves the three characters `4.8`.
    const std::size_t value = line.find(",temp_max_highest,") + 18;
    EXPECT_LE(std::stod(line.substr(value, line.find(',', value) - value)), 5.0) << line;
    ++temperatures;
  }
  // Without a matching row the loop compares nothing, so at least one is required.
  EXPECT_GT(temperatures, 0);
}

// The text between `open` and `close` after `from` in `text`; empty when not there.
std::string between(const std::string& text, std::size_t from, const std::string& open,
                    const std::string& close) {
  const std::size_t start = text.find(open, from);
  if (start == std::string::npos) return {};
  const std::size_t end = text.find(close, start + open.size());
  return end == std::string::npos ? std::string()
                                  : text.substr(start + open.size(), end - start - open.size());
}

std::string unescaped(std::string html) {
  for (std::size_t at; (at = html.find("&quot;")) != std::string::npos;) html.replace(at, 6, "\"");
  return html;
}

// An episode's block pasted from the page into the file settles it at the next run: it leaves the
// readings to check for the accepted ones, its readings say so in the qc table, and the summary
// keeps its bytes. An entry that matches nothing is named under --verbose.
TEST_F(ConfigRun, AnAcceptBlockPastedFromThePageSettlesItsEpisode) {
  std::string march = read_file(path("Quarn_2024-03.txt"));
  for (const char* stamp : {"05/03/2024 12:00", "05/03/2024 12:10", "05/03/2024 12:20"}) {
    march = test::with_cell(march, stamp, 1, "99.0");
  }
  write_file(path("Quarn_2024-03.txt"), march);
  ASSERT_EQ(folder_.run_with({"--report"}, kMidMarch).status, kExitSuccess);
  const std::string summary = read_file(path("Tavrolin_2024-03.csv"));
  const std::string page = read_file(path("Tavrolin_2024-03.html"));
  const std::string episode_cells =
      "<td>temperature</td><td>range</td><td>2024-03-05T12:00+01:00</td><td>2024-03-05T12:20+01:00"
      "</td><td class=\"number\">3</td><td class=\"number\">99.0</td><td class=\"number\">60.0"
      "</td><td class=\"qc-error\">error</td>";
  const std::size_t row = page.find(episode_cells);
  ASSERT_NE(row, std::string::npos) << page;
  const std::string block = unescaped(between(page, row, "<pre>", "</pre>"));
  EXPECT_EQ(block,
            "[[accept]]\nstation = \"1001\"\nquantity = \"temperature\"\n"
            "from = \"2024-03-05T12:00+01:00\"\nto = \"2024-03-05T12:20+01:00\"\n"
            "test = \"range\"\nnote = \"\"\n");
  EXPECT_EQ(flagged("Tavrolin_2024-03.qc.csv", "range").size(), 3U);

  const std::string file =
      config("# pasted from the page\n" + block +
             "[[accept]]\nstation = \"9999\"\nquantity = \"rain\"\n"
             "from = \"2024-03-01T00:00+01:00\"\nto = \"2024-03-02T00:00+01:00\"\n");
  const auto settled = folder_.run_with({"--report", "--verbose", "--config", file}, kMidMarch);
  ASSERT_EQ(settled.status, kExitSuccess) << settled.err;
  EXPECT_TRUE(settled.out.ends_with("\naccept at " + file + ":9 matched no reading\n"))
      << settled.out;
  EXPECT_EQ(settled.out.find(file + ":2"), std::string::npos);
  const std::string settled_page = read_file(path("Tavrolin_2024-03.html"));
  const std::string to_check = between(settled_page, 0, "<table class=\"episodes\">", "</table>");
  EXPECT_EQ(to_check.find("<td>range</td><td>2024-03-05T12:00+01:00"), std::string::npos);
  const std::string accepted = between(settled_page, 0, "<table class=\"accepted\">", "</table>");
  EXPECT_NE(accepted.find("<td>2024-03-05T12:00+01:00</td><td>2024-03-05T12:20+01:00</td><td "
                          "class=\"number\">3</td><td>accepted: </td>"),
            std::string::npos)
      << accepted;
  const std::vector<std::string> rows = flagged("Tavrolin_2024-03.qc.csv", "range");
  ASSERT_EQ(rows.size(), 3U);
  for (const std::string& r : rows)
    EXPECT_NE(r.find(",range,60,accepted,"), std::string::npos) << r;
  EXPECT_EQ(read_file(path("Tavrolin_2024-03.csv")), summary);
}

TEST_F(ConfigRun, AMistakeInTheFileIsABadCommandLineAndNothingIsWritten) {
  const std::vector<std::vector<std::string>> cases = {
      {"[qc.temperature]\nstep_1min = 3\nstep_1 = 3\n",
       "tavrolin.toml:3:1: unknown key 'qc.temperature.step_1'"},
      {"[qc.humidity]\nmaximum = \"100\"\n",
       "tavrolin.toml:2:11: qc.humidity.maximum: expected a number, not a string"},
      {"[stations.1001]\nlatitude = 123\n",
       "tavrolin.toml:2:12: stations.1001.latitude: expected degrees from -90 to 90"},
      {"[[accept]]\nquantity = \"rain\"\n", "tavrolin.toml:1:1: accept: no station"},
  };
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--report"}, {"--catch-up"}, {"--records", "--dir", "."}}) {
    for (const auto& mistake : cases) {
      const std::string file = config(mistake[0]);
      const std::vector<std::string> before = folder_.entries();
      std::vector<std::string> words = arguments;
      if (words.back() == ".") words.back() = folder_.folder();
      words.insert(words.end(), {"--config", file});
      const auto result = folder_.run_with(words, kMidMarch);
      EXPECT_EQ(result.status, kExitUsage);
      EXPECT_EQ(result.err, folder_.folder() + "/" + mistake[1] + "\n");
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(folder_.entries(), before);
    }
  }
  const auto missing = folder_.run_with({"--config", path("nothere.toml")}, kMidMarch);
  EXPECT_EQ(missing.status, kExitUsage);
  EXPECT_EQ(missing.err,
            "tavrolin: --config " + path("nothere.toml") + ": No such file or directory\n");
}

}  // namespace
}  // namespace tavrolin
