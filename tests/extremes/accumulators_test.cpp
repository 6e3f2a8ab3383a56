#include "extremes/accumulators.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "export/record.hpp"
#include "export/station_table.hpp"
#include "support/export_text.hpp"

namespace tavrolin {
namespace {

// One ISS station at cell 1 and one BAR station at cell 28, AGR at cell 30.
StationTable stations() {
  StationTable table;
  table.TabNomStations = {"ISS A", "BAR B", "AGR C"};
  table.TabIdStations = {"1", "2", "3"};
  table.TabNumColStations = {1, 28, 30};
  table.kinds = {StationKind::ISS, StationKind::BAR, StationKind::AGR};
  return table;
}

// A record at `time` with temperature, humidity, gust, rain and pressure cells.
struct Line {
  std::string text;
  Record record;
  Line(std::string_view time, std::string_view temperature, std::string_view humidity = "50",
       std::string_view gust = "10", std::string_view rain = "0",
       std::string_view pressure = "1000") {
    std::vector<std::string> cells(32);
    cells[0] = "01/02/2024 " + std::string(time);
    cells[1] = temperature;
    cells[2] = humidity;
    cells[19] = gust;
    cells[27] = rain;
    cells[28] = pressure;
    cells[30] = "bad";  // an AGR station's cell is never read
    text = test::join_cells(cells);
    record.assign(text);
  }
};

constexpr Selection kAll{Target::J, true, Target::J, true};

TEST(Accumulators, StartFromAMissingReadingGivesTheSentinelWhichAnyReadingReplaces) {
  Accumulators acc(stations());
  acc.start_TempMaxJ(Line("07:00", "----").record);
  EXPECT_EQ(acc.day_J()[0].TempMaxJ, (TimedExtreme{kSentinelValue, std::string(kSentinelTime)}));
  acc.apply(Line("07:05", "----").record, kAll);  // still nothing
  EXPECT_EQ(acc.day_J()[0].TempMaxJ.value, kSentinelValue);
  acc.apply(Line("07:10", "-12.5").record, kAll);
  EXPECT_EQ(acc.day_J()[0].TempMaxJ, (TimedExtreme{-12.5, "07:10"}));
}

TEST(Accumulators, EqualReadingsKeepTheEarlierTime) {
  Accumulators acc(stations());
  const Line first("01:00", "3", "60");
  acc.start_TempMinJ(first.record);
  acc.start_TempMaxJ(first.record);
  acc.start_day_J_humidity_gust_pressure(first.record);
  // Both humidity extremes start from the same cell with the same time.
  EXPECT_EQ(acc.day_J()[0].HumMinJ, (TimedExtreme{60, "01:00"}));
  EXPECT_EQ(acc.day_J()[0].HumMaxJ, (TimedExtreme{60, "01:00"}));
  EXPECT_EQ(acc.day_J()[1].BarSeaMinJ, (TimedExtreme{1000, "01:00"}));
  EXPECT_EQ(acc.day_J()[1].BarSeaMaxJ, (TimedExtreme{1000, "01:00"}));
  acc.apply(Line("02:00", "3", "60", "10", "0", "1000").record, kAll);
  EXPECT_EQ(acc.day_J()[0].TempMinJ, (TimedExtreme{3, "01:00"}));
  EXPECT_EQ(acc.day_J()[0].TempMaxJ, (TimedExtreme{3, "01:00"}));
  EXPECT_EQ(acc.day_J()[0].HumMaxJ, (TimedExtreme{60, "01:00"}));
  EXPECT_EQ(acc.day_J()[1].BarSeaMaxJ, (TimedExtreme{1000, "01:00"}));
  acc.apply(Line("03:00", "2", "70", "12", "0", "999").record, kAll);
  EXPECT_EQ(acc.day_J()[0].TempMinJ, (TimedExtreme{2, "03:00"}));
  EXPECT_EQ(acc.day_J()[0].HumMaxJ, (TimedExtreme{70, "03:00"}));
  EXPECT_EQ(acc.day_J()[0].RafMaxJ, (TimedExtreme{12, "03:00"}));
  EXPECT_EQ(acc.day_J()[1].BarSeaMinJ, (TimedExtreme{999, "03:00"}));
}

TEST(Accumulators, AStoredValueOf9999CountsAsNoReading) {
  // A real 9999 is taken for the sentinel: a later minimum above it still replaces it.
  Accumulators acc(stations());
  acc.start_TempMinJ(Line("01:00", "9999").record);
  acc.apply(Line("02:00", "12000").record, kAll);
  EXPECT_EQ(acc.day_J()[0].TempMinJ, (TimedExtreme{12000, "02:00"}));
}

TEST(Accumulators, RainIsTheLastRecordsReadingEvenWhenMissing) {
  Accumulators acc(stations());
  acc.apply(Line("05:00", "1", "50", "10", "2.5").record, kAll);
  EXPECT_EQ(acc.day_J()[0].PluieJour, 2.5);
  acc.apply(Line("05:05", "1", "50", "10", "----").record, kAll);
  EXPECT_EQ(acc.day_J()[0].PluieJour, kSentinelValue);
  // Each quantity is judged on its own cell: no temperature, still rain.
  acc.apply(Line("05:10", "----", "50", "10", "3").record, kAll);
  EXPECT_EQ(acc.day_J()[0].PluieJour, 3);
}

TEST(Accumulators, SelectionsSendEachGroupToItsSet) {
  Accumulators acc(stations());
  const Line start("18:00", "5", "50", "10", "0", "1000");
  acc.start_TempMinJ(start.record);
  acc.start_TempMinJP1(start.record);
  acc.start_TempMaxJ(start.record);
  acc.start_day_J_humidity_gust_pressure(start.record);
  acc.start_day_JP1_humidity_gust_pressure(start.record);
  acc.apply(Line("19:00", "1", "40", "20", "7", "990").record,
            Selection{Target::JP1, false, Target::JP1, false});
  EXPECT_EQ(acc.day_J()[0].TempMinJ.value, 5);
  EXPECT_EQ(acc.day_JP1()[0].TempMinJP1.value, 1);
  EXPECT_EQ(acc.day_J()[0].TempMaxJ.value, 5);
  EXPECT_EQ(acc.day_J()[0].HumMinJ.value, 50);
  EXPECT_EQ(acc.day_JP1()[0].HumMinJP1.value, 40);
  EXPECT_EQ(acc.day_JP1()[0].RafMaxJP1.value, 20);
  EXPECT_EQ(acc.day_JP1()[1].BarSeaMinJP1.value, 990);
  EXPECT_EQ(acc.day_J()[1].BarSeaMinJ.value, 1000);
  EXPECT_EQ(acc.day_J()[0].PluieJour, 0);  // not taken
  // No humidity group: the pressure is left alone too.
  acc.apply(Line("20:00", "1", "30", "30", "7", "980").record,
            Selection{Target::J, true, Target::None, false});
  EXPECT_EQ(acc.day_JP1()[0].HumMinJP1.value, 40);
  EXPECT_EQ(acc.day_JP1()[1].BarSeaMinJP1.value, 990);
}

// Every extreme of every station, and the rain as a value without a time.
std::vector<TimedExtreme> extremes_of(const Accumulators& acc) {
  std::vector<TimedExtreme> extremes;
  for (const DayJSet& j : acc.day_J()) {
    extremes.insert(extremes.end(), {j.TempMinJ,
                                     j.TempMaxJ,
                                     j.HumMinJ,
                                     j.HumMaxJ,
                                     j.RafMaxJ,
                                     j.BarSeaMinJ,
                                     j.BarSeaMaxJ,
                                     {j.PluieJour, ""}});
  }
  for (const DayJP1Set& jp1 : acc.day_JP1()) {
    extremes.insert(extremes.end(), {jp1.TempMinJP1, jp1.HumMinJP1, jp1.HumMaxJP1, jp1.RafMaxJP1,
                                     jp1.BarSeaMinJP1, jp1.BarSeaMaXJP1});
  }
  return extremes;
}

void start_all(Accumulators& acc, const Record& record) {
  acc.start_TempMinJ(record);
  acc.start_TempMinJP1(record);
  acc.start_TempMaxJ(record);
  acc.start_day_J_humidity_gust_pressure(record);
  acc.start_day_JP1_humidity_gust_pressure(record);
}

// The loop that counts no coverage is made for each selection apart, the one that counts reads
// the selection as it goes: both must move the same extremes, whatever the selection.
TEST(Accumulators, EverySelectionMovesTheSameExtremesWhetherCoverageIsCountedOrNot) {
  const Line start("18:00", "5", "50", "10", "0", "1000");
  const Line lower("19:00", "1", "40", "5", "7", "990");
  const Line higher("20:00", "9", "60", "20", "----", "1010");
  Accumulators untouched(stations());
  start_all(untouched, start.record);
  for (const Target min : {Target::J, Target::JP1}) {
    for (const bool max : {false, true}) {
      for (const Target group : {Target::None, Target::J, Target::JP1}) {
        for (const bool rain : {false, true}) {
          const Selection selection{min, max, group, rain};
          Accumulators plain(stations());
          Accumulators counting(stations());
          counting.count_coverage(19754);
          for (Accumulators* acc : {&plain, &counting}) {
            start_all(*acc, start.record);
            acc->apply(lower.record, selection);
            acc->apply(higher.record, selection);
          }
          const std::vector<TimedExtreme> moved = extremes_of(plain);
          EXPECT_EQ(moved, extremes_of(counting))
              << static_cast<int>(min) << max << static_cast<int>(group) << rain;
          EXPECT_NE(moved, extremes_of(untouched));  // the records did move some
        }
      }
    }
  }
}

TEST(Accumulators, RollOverCopiesDayJPlusOneAndKeepsMaximumTemperatureAndRain) {
  Accumulators acc(stations());
  acc.start_TempMaxJ(Line("07:00", "15").record);
  acc.apply(Line("06:00", "1", "50", "10", "4.2").record, kAll);
  acc.start_TempMinJP1(Line("19:00", "-3").record);
  acc.start_day_JP1_humidity_gust_pressure(Line("01:00", "0", "88", "33", "0", "1020").record);
  acc.roll_over();
  const DayJSet& j = acc.day_J()[0];
  EXPECT_EQ(j.TempMinJ, (TimedExtreme{-3, "19:00"}));
  EXPECT_EQ(j.HumMinJ, (TimedExtreme{88, "01:00"}));
  EXPECT_EQ(j.RafMaxJ, (TimedExtreme{33, "01:00"}));
  EXPECT_EQ(acc.day_J()[1].BarSeaMaxJ, (TimedExtreme{1020, "01:00"}));
  EXPECT_EQ(j.TempMaxJ, (TimedExtreme{15, "07:00"}));
  EXPECT_EQ(j.PluieJour, 4.2);
  // The AGR station's slots were never touched.
  EXPECT_EQ(acc.day_J()[2].TempMinJ, TimedExtreme{});
  EXPECT_EQ(acc.day_J()[2].BarSeaMinJ, TimedExtreme{});
}

// The walk's runs on one thread and ahead are compared day set against day set: a set that
// differs from another in any one of its members, value, time, record or covered hours, must not
// compare equal, or a difference between the two readings would go unseen.
TEST(Accumulators, DaySetsDifferingInAnyOneMemberAreNotEqual) {
  DayJSet base;
  for (TimedExtreme* e : {&base.TempMinJ, &base.TempMaxJ, &base.HumMinJ, &base.HumMaxJ,
                          &base.RafMaxJ, &base.BarSeaMinJ, &base.BarSeaMaxJ}) {
    *e = TimedExtreme{1.5, "10:00", 7};
  }
  base.PluieJour = 2.0;
  base.PluieJour_record = 9;
  base.coverage = {1, 2, 3, 4, 5, 6};
  std::vector<std::function<void(DayJSet&)>> changes = {
      [](DayJSet& d) { d.PluieJour = 3.0; },      [](DayJSet& d) { d.PluieJour_record = 10; },
      [](DayJSet& d) { d.coverage.TempMin = 0; }, [](DayJSet& d) { d.coverage.TempMax = 0; },
      [](DayJSet& d) { d.coverage.Pluie = 0; },   [](DayJSet& d) { d.coverage.Hum = 0; },
      [](DayJSet& d) { d.coverage.Raf = 0; },     [](DayJSet& d) { d.coverage.BarSea = 0; },
  };
  for (TimedExtreme DayJSet::*member :
       {&DayJSet::TempMinJ, &DayJSet::TempMaxJ, &DayJSet::HumMinJ, &DayJSet::HumMaxJ,
        &DayJSet::RafMaxJ, &DayJSet::BarSeaMinJ, &DayJSet::BarSeaMaxJ}) {
    changes.emplace_back([member](DayJSet& d) { (d.*member).value = 2.5; });
    changes.emplace_back([member](DayJSet& d) { (d.*member).time = "10:05"; });
    changes.emplace_back([member](DayJSet& d) { (d.*member).record = 8; });
  }
  EXPECT_TRUE(base == base);
  for (std::size_t c = 0; c < changes.size(); ++c) {
    DayJSet changed = base;
    changes[c](changed);
    EXPECT_FALSE(changed == base) << "change " << c;
  }
}

}  // namespace
}  // namespace tavrolin
