#include "export/station_kind.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "export/station_table.hpp"

namespace tavrolin {
namespace {

constexpr std::array kAllKinds = {StationKind::ISS, StationKind::AGR, StationKind::INT,
                                  StationKind::BAR};

std::vector<Reading> readings_of(StationKind kind) {
  std::vector<Reading> readings;
  for_each_reading(kind, [&](Reading reading, std::size_t) { readings.push_back(reading); });
  return readings;
}

// The walk reads a station's cells by its readings, the summary and the report show its
// quantities: a quantity of a reading the kind does not read would stay empty all month.
TEST(StationKind, EveryQuantityOfAKindIsTakenOfAReadingItReads) {
  for (const StationKind kind : kAllKinds) {
    SCOPED_TRACE(kind_text(kind));
    const std::vector<Reading> readings = readings_of(kind);
    EXPECT_EQ(readings.size(), kind_description(kind).readings.size());
    for (const Quantity q : quantities_of(kind)) {
      SCOPED_TRACE(quantity_name(q));
      EXPECT_NE(std::ranges::find(readings, quantity_description(q).reading), readings.end());
      EXPECT_TRUE(gives(kind, q));
    }
    EXPECT_EQ(quantities_of(kind).empty(), readings.empty());
  }
}

// The summary's columns line up only when every caption is a cell as wide as a value's: six
// characters, no ";" among them. A quantity without a time has no time caption.
TEST(StationKind, TheSummaryCaptionsAreCellsOfTheColumnsWidth) {
  for (const QuantityDescription& quantity : kQuantities) {
    SCOPED_TRACE(quantity.name);
    std::vector<std::string_view> cells = {quantity.value_caption.quantity,
                                           quantity.value_caption.extreme,
                                           quantity.value_caption.unit};
    if (quantity.timed) {
      cells.insert(cells.end(), {quantity.time_caption.quantity, quantity.time_caption.extreme,
                                 quantity.time_caption.unit});
    } else {
      EXPECT_TRUE(quantity.time_caption.quantity.empty());
    }
    for (const std::string_view cell : cells) {
      EXPECT_EQ(cell.size(), 6u) << '"' << cell << '"';
      EXPECT_EQ(cell.find(';'), std::string_view::npos) << '"' << cell << '"';
    }
  }
}

// The store and the tables write a kind by its text, the station line names it so: each text
// reads back as its kind.
TEST(StationKind, EveryKindReadsBackFromItsText) {
  for (const StationKind kind : kAllKinds) {
    EXPECT_EQ(station_kind(kind_text(kind)), kind) << kind_text(kind);
  }
}

}  // namespace
}  // namespace tavrolin
