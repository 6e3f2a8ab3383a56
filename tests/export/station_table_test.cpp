#include "export/station_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/run_error.hpp"
#include "export/export_file.hpp"

namespace tavrolin {
namespace {

// The match is case-sensitive and covers exactly three characters, a space counting as one: "BARO"
// is BAR because its fourth character is ignored, while "I SS" begins with "I S" and gives
// nullopt.
TEST(StationKind, FirstThreeCharactersWithoutSpaces) {
  struct Case {
    std::string_view cell;
    std::optional<StationKind> kind;
  };
  const Case cases[] = {
      {"ISS", StationKind::ISS},
      {"ISS Jardin", StationKind::ISS},
      {"AGR sol", StationKind::AGR},
      {"INT maison", StationKind::INT},
      {"BAR", StationKind::BAR},
      {"BARO", StationKind::BAR},
      {" ISS", std::nullopt},
      {"I SS", std::nullopt},
      {"IS S", std::nullopt},
      {"Iss", std::nullopt},
      {"iss", std::nullopt},
      {"IS", std::nullopt},
      {"", std::nullopt},
      {"ISX", std::nullopt},
      {"\xC9SS", std::nullopt},
  };
  for (const auto& [cell, kind] : cases) EXPECT_EQ(station_kind(cell), kind) << cell;
}

TEST(DiscoverStations, StationLineExample) {
  const StationTable table = discover_stations(";ISS Nord;512;;BAR Toit;678;");
  ASSERT_EQ(table.nbstations(), 2u);
  EXPECT_EQ(table.TabNomStations, (std::vector<std::string>{"ISS Nord", "BAR Toit"}));
  EXPECT_EQ(table.TabIdStations, (std::vector<std::string>{"512", "678"}));
  EXPECT_EQ(table.TabNumColStations, (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(table.kinds, (std::vector<StationKind>{StationKind::ISS, StationKind::BAR}));
}

TEST(DiscoverStations, NamesIdentifiersAndChainedKinds) {
  // Names keep every space, identifiers lose them; an identifier cell beginning with a kind is a
  // station too; AGR and INT take their place; a last station cell has an empty identifier.
  const StationTable table =
      discover_stations("Date;ISS  Le  Pré ; 7 81 ;x;AGR a;INT b;ISS;Iss;BAR fin");
  EXPECT_EQ(table.TabNomStations,
            (std::vector<std::string>{"ISS  Le  Pré ", "AGR a", "INT b", "ISS", "BAR fin"}));
  // Cell 4, "AGR a", takes cell 5, "INT b", as its identifier "INTb"; cell 5 is then a station
  // itself, with cell 6 as identifier. "Iss" in cell 7 is only an identifier, and no cell follows
  // "BAR fin".
  EXPECT_EQ(table.TabIdStations, (std::vector<std::string>{"781", "INTb", "ISS", "Iss", ""}));
  EXPECT_EQ(table.TabNumColStations, (std::vector<std::size_t>{1, 4, 5, 6, 8}));
  EXPECT_EQ(table.kinds,
            (std::vector<StationKind>{StationKind::ISS, StationKind::AGR, StationKind::INT,
                                      StationKind::ISS, StationKind::BAR}));
}

TEST(DiscoverStations, ManyStationsAndNoStations) {
  std::string line = "Date";
  for (int i = 0; i < 30; ++i) line += ";ISS " + std::to_string(i) + ";" + std::to_string(100 + i);
  const StationTable many = discover_stations(line);
  ASSERT_EQ(many.nbstations(), 30u);
  EXPECT_EQ(many.TabNomStations.back(), "ISS 29");
  EXPECT_EQ(many.TabNumColStations.back(), 59u);

  EXPECT_EQ(discover_stations("").nbstations(), 0u);
  EXPECT_EQ(discover_stations("Date; ISS;iss;BA R").nbstations(), 0u);
}

TEST(ReadStationLine, TakesLineOneAndLeavesTheFileAtLineTwo) {
  ExportFile file("prev.txt", ByteSource("Date;ISS A;1;BAR B;2\r\nline 2\r\n"));
  const StationTable table = read_station_line(file);
  EXPECT_EQ(table.TabNomStations, (std::vector<std::string>{"ISS A", "BAR B"}));
  EXPECT_EQ(file.line_number(), 1);
  EXPECT_EQ(file.read_line(), "line 2");
}

// An export that names no station would give a summary of dates only in place of a good one.
TEST(ReadStationLine, EndsTheRunWhenTheLineNamesNoStation) {
  for (const std::string content : {"", "\r\nISS A;1\r\n", "Date; ISS;iss;BA R;\r\n"}) {
    ExportFile file("prev.txt", ByteSource(content));
    try {
      read_station_line(file);
      ADD_FAILURE() << "no error for " << testing::PrintToString(content);
    } catch (const RunError& error) {
      EXPECT_EQ(error.diagnostic(),
                "prev.txt:1: not a logger export: its first line names no station");
    }
  }
  // Stations that give nothing are still stations.
  ExportFile file("prev.txt", ByteSource("Date;AGR Serre;1;INT Salon;2\r\n"));
  EXPECT_EQ(read_station_line(file).nbstations(), 2u);
}

// Each station costs the run its day in memory: a line of a million station cells is refused at
// once rather than taking gigabytes.
TEST(ReadStationLine, EndsTheRunPastTheMostStations) {
  std::string line = "Date";
  for (std::size_t i = 0; i < kMostStations; ++i) line += ";ISS";
  ExportFile most("prev.txt", ByteSource(line + "\r\n"));
  EXPECT_EQ(read_station_line(most).nbstations(), kMostStations);
  ExportFile over("prev.txt", ByteSource(line + ";BAR;AGR\r\n"));
  try {
    read_station_line(over);
    ADD_FAILURE() << "no error past the most stations";
  } catch (const RunError& error) {
    EXPECT_EQ(error.diagnostic(),
              "prev.txt:1: more than 10000 stations in the station line, the most a run takes");
  }
}

}  // namespace
}  // namespace tavrolin
