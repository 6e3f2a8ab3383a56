// Episodes: the findings of one station's quantity and test that follow one another reading by
// reading are one, whatever came between them in other series.
#include "checks/episodes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/reading_checks.hpp"

namespace tavrolin {
namespace {

// A finding of station 0's temperature, the `ordinal`-th reading, by `test`.
QcFinding finding(std::uint64_t ordinal, QcTest test = QcTest::Range, double value = 70,
                  Flag flag = Flag::Error) {
  // The record number and the ordinal are set alike, so a gap between two ordinals stands for a
  // reading that raised no finding.
  QcFinding f;
  f.record = ordinal;
  f.ordinal = ordinal;
  f.test = test;
  f.value = value;
  // Every value is judged against this one limit: 70, 85 and 61 lie 10, 25 and 1 beyond it, so the
  // finding of 85 is the worst of the three.
  f.limit = 60;
  f.flag = flag;
  return f;
}

// Each episode as "first-last:readings worst", by index into the findings.
std::vector<std::string> described(const std::vector<QcFinding>& findings) {
  const QcEpisodes episodes = episodes_of(findings);
  EXPECT_EQ(episodes.of_finding.size(), findings.size());
  std::vector<std::string> text;
  for (const QcEpisode& e : episodes.list) {
    text.push_back(std::to_string(e.first) + "-" + std::to_string(e.last) + ":" +
                   std::to_string(e.readings) + " " + std::to_string(e.worst));
  }
  // An episode's first and last may enclose findings of other series, so a finding is only
  // required to lie between the ends of the episode it is mapped to.
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const QcEpisode& e = episodes.list[episodes.of_finding[i]];
    EXPECT_TRUE(e.first <= i && i <= e.last) << i;
  }
  return text;
}

TEST(Episodes, RunsOfOneSeriesAndTestFollowingReadingByReading) {
  // It shares ordinal 3 with a temperature finding and differs in its quantity alone, so only the
  // series can keep the two apart.
  QcFinding humidity = finding(3);
  humidity.reading = Reading::Humidity;
  QcFinding other_station = finding(3);
  other_station.station = 1;
  QcFinding accepted = finding(4);
  accepted.flag = Flag::None;
  accepted.entry = 0;
  // Both uses carry ordinal 0 and the same series and test, yet each has to stay an episode of its
  // own.
  QcFinding day = finding(0, QcTest::Consistency);
  struct Case {
    std::string name;
    std::vector<QcFinding> findings;
    std::vector<std::string> episodes;
  };
  // In "0-3:2 0" the episode runs from finding 0 to finding 3 but counts two readings, as findings
  // 1 and 2 belong to other series; at equal flag and distance the earlier finding is the worst.
  const std::vector<Case> cases = {
      {"none", {}, {}},
      {"three readings in a row, the worst the farthest beyond its limit",
       {finding(1, QcTest::Range, 70), finding(2, QcTest::Range, 85),
        finding(3, QcTest::Range, 61)},
       {"0-2:3 1"}},
      {"a reading that passed between", {finding(1), finding(3)}, {"0-0:1 0", "1-1:1 1"}},
      {"another test between",
       {finding(1), finding(2, QcTest::Spike), finding(3)},
       {"0-0:1 0", "1-1:1 1", "2-2:1 2"}},
      {"other series between do not part it",
       {finding(2), humidity, other_station, finding(3)},
       {"0-3:2 0", "1-1:1 1", "2-2:1 2"}},
      {"an accepted reading ends the run",
       {finding(3), accepted, finding(5)},
       {"0-0:1 0", "1-1:1 1", "2-2:1 2"}},
      {"the worst flag before the farthest value",
       {finding(1, QcTest::Step, 90, Flag::Suspect), finding(2, QcTest::Step, 70, Flag::Error)},
       {"0-1:2 1"}},
      {"a day's consistency is each alone", {day, day}, {"0-0:1 0", "1-1:1 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(described(c.findings), c.episodes);
  }
}

}  // namespace
}  // namespace tavrolin
