#include "export/record.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/run_error.hpp"
#include "export/cells.hpp"
#include "export/station_value.hpp"
#include "export/structural_scan.hpp"
#include "support/plain_cells.hpp"

namespace tavrolin {
namespace {

using Cells = std::vector<std::string_view>;

// A record keeps its own cell positions; it must cut exactly as split_cells does.
Cells cells_of(const Record& record) {
  Cells cells;
  for (std::size_t i = 0; i < record.cell_count(); ++i) cells.push_back(record.cell(i));
  return cells;
}

TEST(SplitCells, CutsAtEverySemicolon) {
  struct Case {
    std::string_view line;
    Cells cells;
  };
  const Case cases[] = {
      {"a;b;", {"a", "b", ""}},
      {";", {"", ""}},
      {"", {""}},
      {"abc", {"abc"}},
      {";;x;;", {"", "", "x", "", ""}},
      {" a ; \"b;c\" ", {" a ", " \"b", "c\" "}},
      // Long enough for the word-wise scan, with separators on both sides of word boundaries.
      {"0123456;89;;;;;;;;;0123456789abcdef;",
       {"0123456", "89", "", "", "", "", "", "", "", "", "0123456789abcdef", ""}},
      {"01234567;", {"01234567", ""}},
  };
  Cells cells;
  Record record;
  for (const auto& [line, expected] : cases) {
    split_cells(line, cells);
    EXPECT_EQ(cells, expected) << line;
    record.assign(line);
    EXPECT_EQ(cells_of(record), expected) << line;
    EXPECT_EQ(record.line(), line);
    EXPECT_EQ(record.cell(expected.size()), "");
  }
}

TEST(SplitCells, MatchesAPlainWalkOnLongLines) {
  std::string line;
  for (int i = 0; i < 400; ++i) line += (i % 5 == 0 || i % 13 == 0) ? ';' : char('a' + i % 26);
  line += "\xBB\x3A;\x3A\x7B\x1B\x3F\x33;\xBB";  // near misses of ';', one just after it
  Cells cells;
  Record record;
  for (std::size_t shift = 0; shift < 9; ++shift) {
    const std::string_view view = std::string_view(line).substr(shift);
    split_cells(view, cells);
    EXPECT_EQ(cells, test::plain_cells(view)) << shift;
    record.assign(view);
    EXPECT_EQ(cells_of(record), test::plain_cells(view)) << shift;
  }
  // A shorter line after a longer one leaves nothing of the longer one behind.
  record.assign("a;b");
  EXPECT_EQ(cells_of(record), (Cells{"a", "b"}));
}

// The fields of the date-time cell, taken by position: a short cell gives short fields, and the
// day and the minutes are read only where the cell holds them.
TEST(Record, DateTimeFields) {
  struct Case {
    std::string_view line;
    std::string_view date_heure, date_lue, heure_lue;
    std::optional<int> jour_lu, time_lu;
  };
  const Case cases[] = {
      {"01/04/2024 00:05;1;2", "01/04/2024 00:05", "01/04/2024", "00:05", 1, 5},
      {"31/03/2024 23:59:30;x", "31/03/2024 23:59", "31/03/2024", "23:59", 31, 1439},
      {"15/07/2024 12:00", "15/07/2024 12:00", "15/07/2024", "12:00", 15, 720},
      // Past the two-digit shortcut: a sign is an integer's too.
      {"+5/07/2024 -1:+3", "+5/07/2024 -1:+3", "+5/07/2024", "-1:+3", 5, -57},
      {"", "", "", "", {}, {}},
      {";5", "", "", "", {}, {}},
      {"01/04/2024", "01/04/2024", "01/04/2024", "", 1, {}},
      {"01/04/2024 1", "01/04/2024 1", "01/04/2024", "1", 1, {}},
      {"01/04/2024 10:3;7", "01/04/2024 10:3", "01/04/2024", "10:3", 1, 603},
  };
  Record record;
  for (const auto& c : cases) {
    record.assign(c.line);
    EXPECT_EQ(record.DateHeure(), c.date_heure) << c.line;
    EXPECT_EQ(record.DateLue(), c.date_lue) << c.line;
    EXPECT_EQ(record.HeureLue(), c.heure_lue) << c.line;
    if (c.jour_lu) {
      EXPECT_EQ(record.JourLu(), *c.jour_lu) << c.line;
    }
    if (c.time_lu) {
      EXPECT_EQ(record.TimeLu(), *c.time_lu) << c.line;
    }
  }
}

TEST(Record, BadDateTimeIntegersNameTheirText) {
  struct Case {
    std::string_view line;
    bool day;  // JourLu, else TimeLu
    std::string_view message;
  };
  const Case cases[] = {
      {"1/04/2024 00:05", true, R"("1/" is an invalid integer)"},
      {" 1/04/2024 00:05", true, R"(" 1" is an invalid integer)"},
      {"", true, R"("" is an invalid integer)"},
      {"01/04/2024 0a:05", false, R"("0a" is an invalid integer)"},
      {"01/04/2024 00:5x", false, R"("5x" is an invalid integer)"},
      {"01/04/2024 00:", false, R"("" is an invalid integer)"},
      {"01/04/2024", false, R"("" is an invalid integer)"},
      // The hour is read first.
      {"01/04/2024 xx:yy", false, R"("xx" is an invalid integer)"},
  };
  Record record;
  for (const auto& c : cases) {
    record.assign(c.line);
    try {
      c.day ? record.JourLu() : record.TimeLu();
      ADD_FAILURE() << "no error for " << c.line;
    } catch (const RunError& error) {
      EXPECT_EQ(std::string_view(error.what()), c.message) << c.line;
    }
  }
}

// A record told which cells will be asked for cuts only up to the last of them, yet every cell,
// selected or not, and the cell count must stay those of a full cut.
// Every cutting path this processor can run, whichever it would choose.
std::vector<CutPath> every_cut_path() {
  std::vector<CutPath> paths = {CutPath::Portable};
  if (detail::simd_supported()) paths.push_back(CutPath::Bmi);
  if (detail::simd_supported() && __builtin_cpu_supports("bmi2")) {
    paths.push_back(CutPath::BmiWithDeposit);
  }
  return paths;
}

TEST(Record, SelectedColumnsCutAsAFullCutDoes) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += (i % 3 == 0 || i % 7 == 0) ? ';' : char('a' + i % 26);
  const std::vector<std::vector<std::size_t>> selections = {
      {1}, {2, 3, 20}, {0, 5}, {19, 20, 37, 45}, {60}, {200}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  for (const CutPath path : every_cut_path()) {
    SCOPED_TRACE(static_cast<int>(path));
    for (const auto& selection : selections) {
      for (std::size_t shift : {0, 3, 8}) {
        const std::string_view view = std::string_view(line).substr(shift);
        const Cells expected = test::plain_cells(view);
        Record record(path);
        record.select_columns(selection);
        record.assign(view);
        for (std::size_t column : selection) {
          EXPECT_EQ(record.cell(column), column < expected.size() ? expected[column] : "")
              << column;
        }
        record.assign(view);
        EXPECT_EQ(record.cell(selection.back() + 1),
                  selection.back() + 1 < expected.size() ? expected[selection.back() + 1] : "");
        record.assign(view);
        EXPECT_EQ(cells_of(record), expected);
      }
    }
  }
  // Beyond the end of a short line a selected cell is absent: a missing reading, not an error.
  Record record;
  record.select_columns(std::vector<std::size_t>{1, 2, 30});
  record.assign("01/04/2024 00:05;4.5;;");
  EXPECT_EQ(record.reading(1), 4.5);
  EXPECT_TRUE(std::isnan(record.reading(30)));
  EXPECT_THROW(record.reading(2), RunError);
  EXPECT_EQ(record.cell_count(), 4u);
}

// Selected cells are read as numbers when the record is cut; one that does not convert keeps its
// error for the reading that asks for it, and a selection made on the record in hand cuts it
// again.
TEST(Record, ABadSelectedCellFailsOnlyWhenItsReadingIsAsked) {
  for (const CutPath path : every_cut_path()) {
    SCOPED_TRACE(static_cast<int>(path));
    Record record(path);
    record.select_columns(std::vector<std::size_t>{1, 2, 3, 4, 5, 6});
    record.assign("01/04/2024 00:05;-3.5;12,5;----;9 87.6;----x;----");
    EXPECT_EQ(record.reading(1), -3.5);
    EXPECT_THROW(record.reading(2), RunError);
    EXPECT_TRUE(std::isnan(record.reading(3)));
    EXPECT_EQ(record.reading(4), 987.6);
    EXPECT_THROW(record.reading(5), RunError);
    EXPECT_TRUE(std::isnan(record.reading(6)));
  }
  Record record;
  record.select_columns(std::vector<std::size_t>{1, 2, 3, 4});
  record.assign("01/04/2024 00:05;-3.5;12,5;----;9 87.6;x");
  EXPECT_EQ(record.reading(1), -3.5);
  EXPECT_TRUE(std::isnan(record.reading(3)));
  EXPECT_EQ(record.reading(4), 987.6);
  try {
    record.reading(2);
    ADD_FAILURE() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(std::string_view(error.what()), "\"12,5\" is an invalid float");
  }
  record.select_columns(std::vector<std::size_t>{5});
  EXPECT_THROW(record.reading(5), RunError);
  record.assign("01/04/2024 00:06;1;2;3;4;5");
  EXPECT_EQ(record.reading(5), 5.0);
  EXPECT_EQ(record.reading(2), 2.0);  // no longer selected: read through a full cut
}

// A cell that the selection passes over is found in the scan's bits without a full cut: its
// reading, its error and its absence are those of a record cut in full, wherever the line
// starts in its buffer.
TEST(Record, ACellPassedOverReadsAsAfterAFullCut) {
  std::string line = "01/04/2024 00:05";
  const std::vector<std::string> cells = {"1.5", "----", "", "x", "-2", " 7 ", "12,5"};
  for (int i = 0; i < 90; ++i) line += ';' + cells[static_cast<std::size_t>(i) % cells.size()];
  const std::vector<std::vector<std::size_t>> selections = {{1}, {2, 40}, {63, 64, 65}, {89}};
  for (const CutPath path : every_cut_path()) {
    for (const std::size_t offset : {0, 1, 63, 64, 100}) {
      const std::string buffer = std::string(offset, 'a') + line + ";9\n";
      std::vector<std::uint64_t> separators(words_for(buffer.size()) + 1);
      std::vector<std::uint64_t> line_ends(separators.size());
      scan_structure(buffer.data(), buffer.size(), separators.data(), line_ends.data());
      const std::string_view view(buffer.data() + offset, line.size());
      for (const auto& selection : selections) {
        SCOPED_TRACE(std::to_string(static_cast<int>(path)) + ", offset " + std::to_string(offset) +
                     ", selection from " + std::to_string(selection[0]));
        Record full;
        full.assign(view);
        Record cut(path);
        cut.select_columns(selection);
        cut.assign(view, {separators.data(), offset});
        for (std::size_t column = 1; column <= 95; ++column) {
          double expected = 0.0;
          bool fails = false;
          try {
            expected = full.reading(column);
          } catch (const RunError&) {
            fails = true;
          }
          if (fails) {
            EXPECT_THROW(cut.reading(column), RunError) << column;
          } else if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(cut.reading(column))) << column;
          } else {
            EXPECT_EQ(cut.reading(column), expected) << column;
          }
        }
      }
    }
  }
}

// The cut reads the usual cells as numbers itself, each one stopped by the separator after it or
// by the end of the line; whatever it reads, wherever the cell stands in the 64-byte steps, must
// be what the general reader makes of the cell.
TEST(Record, TheCutReadsACellAsTheGeneralReaderDoes) {
  const std::string_view cells[] = {"3.1",
                                    "-1.5",
                                    "-0.0",
                                    "0",
                                    "77",
                                    "1017.2",
                                    "204.7",
                                    "204.8",
                                    "1639",
                                    "+5",
                                    "5.",
                                    ".5",
                                    "-",
                                    ".",
                                    "",
                                    "-.",
                                    "12.25",
                                    "0.001",
                                    "1e3",
                                    "----",
                                    "--",
                                    "4 5",
                                    "9x",
                                    "1.2.3",
                                    "123456789012345",
                                    "1234567890123456",
                                    "12345678901234.5",
                                    "123456789012345.6",
                                    "999999999999999.9",
                                    "-.5",
                                    "-204.7",
                                    "3.x",
                                    "3.1x",
                                    "3.1.",
                                    "0.1e1"};
  enum class Read { Value, Missing, Error };
  for (const CutPath path : every_cut_path()) {
    SCOPED_TRACE(static_cast<int>(path));
    for (const std::string_view cell : cells) {
      double expected = 0.0;
      Read read = Read::Value;
      try {
        const auto value = read_station_value(cell);
        read = value ? Read::Value : Read::Missing;
        expected = value.value_or(0.0);
      } catch (const RunError&) {
        read = Read::Error;
      }
      for (const std::size_t lead : {0, 50, 60, 61, 62, 63}) {
        for (const std::string_view after : {";2.5", ""}) {
          const std::string line =
              std::string(lead, 'd') + ";" + std::string(cell) + std::string(after);
          SCOPED_TRACE(line);
          Record record(path);
          record.select_columns(std::vector<std::size_t>{1});
          record.assign(line);
          if (read == Read::Error) {
            EXPECT_THROW(record.reading(1), RunError);
          } else if (read == Read::Missing) {
            EXPECT_TRUE(std::isnan(record.reading(1)));
          } else {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(record.reading(1)),
                      std::bit_cast<std::uint64_t>(expected));
          }
        }
      }
    }
  }
}

TEST(Record, ValuesAreReadOnlyFromTheCellAsked) {
  Record record;
  record.assign("01/04/2024 00:05; 12.5 ;----;oops;");
  EXPECT_EQ(record.reading(1), 12.5);
  EXPECT_TRUE(std::isnan(record.reading(2)));
  EXPECT_TRUE(std::isnan(record.reading(5)));  // no such cell: missing
  EXPECT_TRUE(std::isnan(record.reading(500)));
  EXPECT_THROW(record.reading(3), RunError);
  EXPECT_THROW(record.reading(4), RunError);  // present but empty
  // The date cell is a cell like the others.
  record.assign("7.5;1");
  EXPECT_EQ(record.reading(0), 7.5);
}

}  // namespace
}  // namespace tavrolin
