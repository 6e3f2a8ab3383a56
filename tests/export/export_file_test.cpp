#include "export/export_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/run_error.hpp"
#include "export/chunk_pipeline.hpp"
#include "export/record.hpp"
#include "support/faulty_calls.hpp"
#include "support/files.hpp"
#include "support/search_transcript.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

using Lines = std::vector<std::string>;
constexpr std::size_t kBuffer = ExportFile::kBufferSize;

// Export text fed from memory, handed over at most `chunk` bytes a read.
ExportFile from_text(std::string_view content, std::size_t chunk = ByteSource::kWhole) {
  return ExportFile("Quarn_2024-03.txt", ByteSource(std::string(content), chunk));
}

// The diagnostic of the run-ending error that `read` throws, or "no error".
template <class Read>
std::string diagnostic_of(Read read) {
  try {
    read();
  } catch (const RunError& error) {
    return error.diagnostic();
  }
  return "no error";
}

Lines read_all(ExportFile& file) {
  Lines lines;
  while (const auto line = file.read_line()) {
    lines.emplace_back(*line);
    EXPECT_EQ(file.line_number(), static_cast<long>(lines.size()));
  }
  return lines;
}

Lines read_all(std::string_view content, std::size_t chunk = ByteSource::kWhole) {
  ExportFile file = from_text(content, chunk);
  return read_all(file);
}

TEST(ExportFile, EveryLineEndStyle) {
  struct Case {
    std::string_view content;
    Lines lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n\r\n\r", {"", "", ""}},
      {"last line without end", {"last line without end"}},
      {"a\n", {"a"}},
      {"\n", {""}},
      {"", {}},
      {"x\ty\x01\xE9\xFF;\0z\n", {"x\ty\x01\xE9\xFF;"}},
  };
  for (const auto& [content, lines] : cases) EXPECT_EQ(read_all(content), lines) << content;
  EXPECT_EQ(read_all(std::string_view("a\0b\r\nc", 6)), (Lines{std::string("a\0b", 3), "c"}));
}

TEST(ExportFile, CrAtTheEndOfAFillBeforeItsLf) {
  // The first read fills the buffer up to and including the CR; its LF comes with the next read.
  const std::string first(kBuffer - 1, 'x');
  EXPECT_EQ(read_all(first + "\r\nnext\r\n"), (Lines{first, "next"}));
  EXPECT_EQ(read_all(first + "\r\r\nnext"), (Lines{first, "", "next"}));
  EXPECT_EQ(read_all(first + "\rnext"), (Lines{first, "next"}));
  EXPECT_EQ(read_all(first + "\r"), (Lines{first}));
}

TEST(ExportFile, LineLongerThanTheBuffer) {
  std::string longest(3 * kBuffer + 17, 'L');
  longest[kBuffer] = ';';
  EXPECT_EQ(read_all("short\r\n" + longest + "\r\nafter\r\n"), (Lines{"short", longest, "after"}));
  EXPECT_EQ(read_all(longest), (Lines{longest}));
}

// The room a long line took is given back once it is read, with records still unread in it
// (read whole, a file of a long station line) or not: the lines, their cells and a held line
// read on as before, whether the long line was read or skipped.
TEST(ExportFile, ReadsOnWhereALongLinesRoomIsGivenBack) {
  const std::string station_line = "Date;" + std::string(5 * kBuffer, 'N');
  Lines expected = {station_line};
  std::string content = station_line + "\r\n";
  for (int i = 0; content.size() < 8 * kBuffer; ++i) {
    expected.push_back("01/04/2024 00:05;" + std::to_string(i) + ";" + std::string(i % 97, '7'));
    content += expected.back() + (i % 2 == 0 ? "\r\n" : "\n");
  }
  for (const std::size_t chunk : {ByteSource::kWhole, std::size_t{777}}) {
    EXPECT_EQ(read_all(content, chunk), expected) << chunk;
    ExportFile file = from_text(content, chunk);
    file.skip_lines(1);
    Record record;
    ASSERT_TRUE(file.read_record(record));
    file.hold_line(record.line());
    for (std::size_t n = 2; n < expected.size(); ++n) {
      ASSERT_TRUE(file.read_record(record));
      ASSERT_EQ(record.line(), expected[n]);
      ASSERT_EQ(record.cell(1), std::to_string(n - 1));
      ASSERT_EQ(file.held_line(), expected[1]);
    }
    EXPECT_FALSE(file.read_record(record));
  }
}

// What a reader holds at most for a line: its first buffer for short ones; a long one's buffer and
// the one it grew from, the last steps of doubling taken at once (2 MiB beside the largest, never
// half of it), each with a quarter more for its bits.
TEST(ExportFile, MostRoomForALine) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::size_t limit = ExportFile::kMaxLineLength;
  EXPECT_LT(ExportFile::most_room_for(400), kBuffer * 5 / 4 + 64);
  EXPECT_GE(ExportFile::most_room_for(kBuffer + 1), 3 * kBuffer);
  EXPECT_LT(ExportFile::most_room_for(kBuffer + 1), 4 * kBuffer);
  for (const std::size_t line : {3 * kMiB, 15 * kMiB, limit}) {
    SCOPED_TRACE(line);
    EXPECT_GT(ExportFile::most_room_for(line), limit + 2 * kMiB);
    EXPECT_LT(ExportFile::most_room_for(line), (limit + 2 * kMiB) * 5 / 4 + 64);
  }
}

// A line may hold up to 16 MiB; one byte more ends the run, wherever the reads cut the bytes.
TEST(ExportFile, LineLimit) {
  constexpr std::size_t kLimit = 16 * 1024 * 1024;
  const std::string longest(kLimit, ';');
  for (const std::size_t chunk : {ByteSource::kWhole, std::size_t{100'003}}) {
    SCOPED_TRACE(chunk);
    EXPECT_EQ(read_all("first\r\n" + longest + "\r\nlast", chunk),
              (Lines{"first", longest, "last"}));
    EXPECT_EQ(read_all(longest + "\r", chunk), (Lines{longest}));
    EXPECT_EQ(read_all(longest, chunk), (Lines{longest}));
    for (const std::string& content :
         {"first\r\n" + longest + ";\r\nlast", "first\n" + longest + ";"}) {
      ExportFile file = from_text(content, chunk);
      ASSERT_EQ(file.read_line(), "first");
      EXPECT_EQ(diagnostic_of([&] { file.read_line(); }),
                "Quarn_2024-03.txt:2: line longer than 16 MiB");
    }
  }
  // Lines read past count too: a header line, an empty record line.
  ExportFile header = from_text(longest + "xx\r\n");
  EXPECT_THROW(header.skip_lines(7), RunError);
  ExportFile records = from_text("h\r\n" + longest + "\r\n\r\n" + longest + "1");
  header.close();
  records.skip_lines(1);
  Record record;
  ASSERT_TRUE(records.read_record(record));
  EXPECT_THROW(records.read_record(record), RunError);
}

// Line ends of every style at random places, several buffers long, against a plain walk; the
// bytes come whole or in short reads that end anywhere, a CR LF cut in two included.
TEST(ExportFile, RandomContentMatchesAPlainWalk) {
  std::mt19937 random(7);
  const char* const ends[] = {"\r\n", "\n", "\r"};
  for (int round = 0; round < 4; ++round) {
    std::string content;
    Lines expected;
    while (content.size() < 3 * kBuffer) {
      const std::size_t length = random() % 8 == 0 ? random() % 5000 : random() % 200;
      expected.emplace_back(length, static_cast<char>('a' + expected.size() % 26));
      content += expected.back();
      content += ends[random() % 3];
    }
    if (round % 2 == 1) {
      expected.emplace_back("tail");
      content += "tail";
    }
    ASSERT_EQ(read_all(content), expected) << round;
    ASSERT_EQ(read_all(content, 1 + random() % 700), expected) << round;
  }
}

// Records cut from the reader's scan of its buffer: lines across buffer edges, every line-end
// style, a last line without one; their selected readings and their cells must be those of the
// line cut on its own.
TEST(ExportFile, RecordsAcrossBufferEdgesCutAsTheirLines) {
  std::mt19937 random(3);
  const char* const ends[] = {"\r\n", "\n", "\r"};
  std::string content;
  std::vector<std::string> expected;
  while (content.size() < 3 * kBuffer) {
    std::string line = "01/04/2024 00:05";
    const std::size_t cells = random() % 8 == 0 ? 2000 : random() % 60;
    for (std::size_t i = 1; i < cells; ++i) {
      line += ';';
      line += random() % 3 == 0 ? "----" : std::to_string(static_cast<int>(random() % 2000) - 1000);
    }
    expected.push_back(line);
    content += line + ends[random() % 3];
  }
  content.resize(content.find_last_not_of("\r\n") + 1);  // the last line has no line end
  for (const std::size_t chunk : {ByteSource::kWhole, std::size_t{777}}) {
    ExportFile file = from_text(content, chunk);
    Record record;
    const std::vector<std::size_t> selection = {1, 2, 7, 40, 41};
    record.select_columns(selection);
    Record alone;
    for (const std::string& line : expected) {
      ASSERT_TRUE(file.read_record(record));
      ASSERT_EQ(record.line(), line);
      alone.assign(line);
      for (const std::size_t column : selection) {
        const double reading = record.reading(column);
        const double expected_reading = alone.reading(column);
        EXPECT_TRUE(reading == expected_reading ||
                    (std::isnan(reading) && std::isnan(expected_reading)))
            << file.line_number() << " " << column;
      }
      EXPECT_EQ(record.cell_count(), alone.cell_count()) << file.line_number();
      EXPECT_EQ(record.cell(record.cell_count() - 1), alone.cell(alone.cell_count() - 1));
    }
    EXPECT_FALSE(file.read_record(record));
  }
}

// Read ahead on other threads, in chunks of a byte, of a few lines or of many, an export gives the
// lines, line numbers and readings of reading it here, bad cells included, and ends where it
// does: lines of any line end cut by the chunks' edges anywhere.
TEST(ExportFile, ReadAheadGivesWhatReadingHereGives) {
  std::mt19937 random(5);
  std::string content = "h1\nh2\n";
  for (int i = 0; i < 3000; ++i) {
    std::string line = "01/04/2024 00:05";
    const std::size_t cells = random() % 50 == 0 ? 5000 : random() % 40;
    for (std::size_t c = 1; c < cells; ++c) {
      const unsigned kind = random() % 10;
      line += kind == 0   ? ";----"
              : kind == 1 ? "; 1 2"
              : kind == 2 ? ";x"
                          : ";" + std::to_string(random() % 999);
    }
    const char* const ends[] = {"\n", "\r\n", "\r"};
    content += (random() % 20 == 0 ? "" : line) + ends[random() % 3];
  }
  const std::vector<std::size_t> columns = {1, 3, 4, 30};
  for (const ReadAheadSettings settings :
       {ReadAheadSettings{1, 1}, ReadAheadSettings{3, 7}, ReadAheadSettings{3, 500},
        ReadAheadSettings{2, 1 << 20}}) {
    ExportFile here = from_text(content, 333);
    ExportFile ahead = from_text(content, 333);
    here.skip_lines(2);
    ahead.skip_lines(2);
    ahead.read_ahead(columns, settings);
    Record record_here;
    Record record_ahead;
    record_here.select_columns(columns);
    record_ahead.select_columns(columns);
    for (;;) {
      const bool more = here.read_record(record_here);
      ASSERT_EQ(ahead.read_record(record_ahead), more);
      if (!more) break;
      ASSERT_EQ(ahead.line_number(), here.line_number());
      ASSERT_EQ(record_ahead.line(), record_here.line());
      for (const std::size_t column : columns) {
        std::string error_here;
        std::string error_ahead;
        double value_here = 0;
        double value_ahead = 0;
        try {
          value_here = record_here.reading(column);
        } catch (const RunError& error) {
          error_here = error.what();
        }
        try {
          value_ahead = record_ahead.reading(column);
        } catch (const RunError& error) {
          error_ahead = error.what();
        }
        ASSERT_EQ(error_ahead, error_here) << here.line_number();
        ASSERT_TRUE(value_ahead == value_here ||
                    (std::isnan(value_ahead) && std::isnan(value_here)))
            << here.line_number() << " " << column;
      }
    }
    EXPECT_EQ(ahead.line_number(), here.line_number());
  }
}

// A line too long, read ahead, ends the reading after the lines before it, at its own line.
// Reading ahead is asked for and not taken with no worker, a second time, or on a closed file:
// the file reads on as it would have.
TEST(ExportFile, ReadingAheadNotTakenLeavesTheReadingAsItWas) {
  const std::string content = "h\n1;2\n3;4\n5;6\n";
  const std::vector<std::size_t> columns = {1};
  const auto never = [] { return RecordTest([](const Record&) { return false; }); };
  for (int asked = 0; asked < 4; ++asked) {
    ExportFile file = from_text(content, 3);
    ASSERT_EQ(file.read_line(), "h");
    if (asked == 0) file.read_ahead(columns, {0, 4});
    if (asked == 1) file.search_ahead(never, {0, 4});
    if (asked == 2) {
      file.read_ahead(columns, {2, 4});
      file.read_ahead(columns, {2, 4});
      file.search_ahead(never, {2, 4});
    }
    if (asked == 3) {
      file.close();
      file.read_ahead(columns, {2, 4});
      file.search_ahead(never, {2, 4});
      EXPECT_FALSE(file.read_line().has_value());
      continue;
    }
    Lines lines;
    while (const auto line = file.read_line()) {
      lines.emplace_back(std::string(*line) + "@" + std::to_string(file.line_number()));
    }
    EXPECT_EQ(lines, (Lines{"1;2@2", "3;4@3", "5;6@4"})) << asked;
  }
}

TEST(ExportFile, ReadAheadEndsAtALineTooLongWhereReadingHereDoes) {
  const std::string content =
      "a;1\nb;2\n" + std::string(ExportFile::kMaxLineLength + 1, 'x') + "\nc\n";
  ExportFile ahead = from_text(content);
  ahead.read_ahead(std::vector<std::size_t>{1}, {2, 1000});
  EXPECT_EQ(ahead.read_line(), "a;1");
  EXPECT_EQ(ahead.read_line(), "b;2");
  EXPECT_EQ(diagnostic_of([&] { ahead.read_line(); }),
            "Quarn_2024-03.txt:3: line longer than 16 MiB");
}

// The first cell read as a number, by this thread or by the workers.
constexpr std::size_t kReadColumn[] = {1};

Lines search_transcript(const std::string& content, std::size_t read_size,
                        const ReadAheadSettings& settings, bool cells_ahead = false) {
  return test::search_transcript(content, read_size, settings, cells_ahead, kReadColumn);
}

// Searched ahead, or read ahead, whatever the chunks' edges, the reads' sizes and the number of
// workers, an export gives the record found, the line held before it, the records after it and
// the first error, each at its line, as searching here does: the found or failing record, or a
// CR LF, cut by any edge, at a chunk's first or last byte.
TEST(ExportFile, SearchAheadFindsWhatSearchingHereFinds) {
  const std::string records = "a;1\r\nb;2\n\nc;x\rd;4\r\n\r\n";  // c: no number
  const std::string contents[] = {
      "h\r\n" + records + "hit;5\r\ne;6\nbad;7\rf;8",  // an error after the record found counts not
      "h\n" + records + "hit",
      "h\n" + records + "bad;5\r\nhit;6\n",
      // None found: the last record is held, past the chunks reused after it.
      "h\r" + records + "e;5\r" + std::string(40, '\n'),
      "h\r\n\r\n\n",
      "h",
  };
  for (const std::string& content : contents) {
    for (const std::size_t read_size : {ByteSource::kWhole, std::size_t{2}}) {
      const Lines expected = search_transcript(content, read_size, {});
      for (const bool cells_ahead : {false, true}) {
        for (const unsigned workers : {1U, 3U}) {
          for (std::size_t chunk = 1; chunk <= content.size(); ++chunk) {
            ASSERT_EQ(search_transcript(content, read_size, {workers, chunk}, cells_ahead),
                      expected)
                << content << ", reads of " << read_size << ", " << workers
                << " workers, chunks of " << chunk << (cells_ahead ? ", cells read ahead" : "");
          }
        }
      }
    }
  }
}

// A line too long, searched ahead, ends the search where searching here does; one byte less is
// a record.
TEST(ExportFile, SearchAheadEndsAtALineTooLongWhereSearchingHereDoes) {
  for (const std::size_t length : {ExportFile::kMaxLineLength, ExportFile::kMaxLineLength + 1}) {
    const std::string content = "h\na;1\r\n" + std::string(length, 'x') + "\nhit;2\n";
    const Lines expected = search_transcript(content, ByteSource::kWhole, {});
    EXPECT_EQ(expected.back().find("line longer") != std::string::npos,
              length > ExportFile::kMaxLineLength);
    EXPECT_EQ(search_transcript(content, ByteSource::kWhole, {2, ExportFile::kBufferSize}),
              expected);
  }
}

// A held line survives the refills of the buffer that the next reads bring, reads of a few bytes
// and a line longer than the buffer among them.
TEST(ExportFile, AHeldLineStaysReadableAcrossRefills) {
  std::string content = "first;1\n";
  for (int i = 0; i < 40; ++i)
    content += std::string(static_cast<std::size_t>(i) * 3000, 'x') + "\n";
  for (const std::size_t chunk : {ByteSource::kWhole, std::size_t{100}}) {
    ExportFile file = from_text(content, chunk);
    file.hold_line(*file.read_line());
    while (file.read_line()) {
      ASSERT_EQ(file.held_line(), "first;1");
    }
    file.close();
    EXPECT_EQ(file.held_line(), "first;1");
  }
}

TEST(ExportFile, ReadRecordPassesEmptyLinesAndSkipCountsThem) {
  ExportFile file = from_text("h1\n\nh3\nh4\nh5\nh6\nh7\n01;a\n\r\n\n02;b\r\n\r\n");
  file.skip_lines(3);
  EXPECT_EQ(file.line_number(), 3);
  file.skip_lines(4);
  Record record;
  ASSERT_TRUE(file.read_record(record));
  EXPECT_EQ(file.line_number(), 8);
  EXPECT_EQ(record.cell(1), "a");
  ASSERT_TRUE(file.read_record(record));
  EXPECT_EQ(file.line_number(), 11);
  EXPECT_EQ(record.cell(0), "02");
  EXPECT_FALSE(file.read_record(record));
  EXPECT_FALSE(file.read_line().has_value());
  file.skip_lines(5);  // past the end: nothing happens
  EXPECT_EQ(file.line_number(), 12);
}

// A last line without a line end and with fewer cells than the record before it is a record
// cut short: no record, and the line it stood at is told. Any other last line is a record. The
// same, read here or ahead, whatever the chunks and the reads.
TEST(ExportFile, ALastLineCutShortIsNoRecord) {
  struct Case {
    std::string content;
    Lines records;
    long cut_line;
  };
  const Case cases[] = {
      {"h\na;1;2\nb;3;4\nc;5", {"a;1;2", "b;3;4"}, 4},
      {"h\na;1;2\nb;3;4\r\n\r\n\nc;5", {"a;1;2", "b;3;4"}, 6},
      {"h\na;1;2\nb;3;4\nc;5;6", {"a;1;2", "b;3;4", "c;5;6"}, 0},
      {"h\na;1;2\nb;3;4\nc;5;6;7", {"a;1;2", "b;3;4", "c;5;6;7"}, 0},
      {"h\na;1;2\nb;3;4\nc;5\n", {"a;1;2", "b;3;4", "c;5"}, 0},
      {"h\nc;5", {"c;5"}, 0},
      // The record before it lies in an earlier buffer than the line cut short.
      {"h\n" + std::string(kBuffer, ';') + "\n" + std::string(kBuffer, 'x'),
       {std::string(kBuffer, ';')},
       3},
  };
  const auto records_of = [](ExportFile& file, bool ahead, const ReadAheadSettings& settings) {
    file.skip_lines(1);
    if (ahead) file.read_ahead(kReadColumn, settings);
    Lines records;
    Record record;
    while (file.read_record(record)) records.emplace_back(record.line());
    return records;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 40));
    for (const std::size_t read_size : {ByteSource::kWhole, std::size_t{3}}) {
      ExportFile here = from_text(c.content, read_size);
      EXPECT_EQ(records_of(here, false, {}), c.records);
      EXPECT_EQ(here.cut_short_line(), c.cut_line);
      for (const ReadAheadSettings settings :
           {ReadAheadSettings{1, 2}, ReadAheadSettings{3, 5}, ReadAheadSettings{2, kBuffer}}) {
        ExportFile ahead = from_text(c.content, read_size);
        EXPECT_EQ(records_of(ahead, true, settings), c.records) << settings.chunk_bytes;
        EXPECT_EQ(ahead.cut_short_line(), c.cut_line) << settings.chunk_bytes;
      }
    }
  }
}

TEST(ExportFile, MovedFileKeepsReading) {
  ExportFile file = from_text("one\ntwo\nthree\n");
  ASSERT_EQ(file.read_line(), "one");
  ExportFile moved(std::move(file));
  EXPECT_EQ(moved.read_line(), "two");
  EXPECT_EQ(moved.line_number(), 2);
  EXPECT_FALSE(file.read_line().has_value());
  moved.close();
  EXPECT_FALSE(moved.is_open());
  EXPECT_FALSE(moved.read_line().has_value());
  char byte = 0;
  EXPECT_EQ(ByteSource().read(std::span<char>(&byte, 1)), 0u);  // a closed source yields nothing
  EXPECT_EQ(ByteSource().read_at(0, std::span<char>(&byte, 1)), 0u);
}

// However many processors the run may use and however large the export, the walk and the
// threads that read ahead for it fit on those processors: on one, the walk reads alone.
TEST(ReadAheadWorkers, WithTheWalkNeverOutnumberTheProcessors) {
  for (unsigned count = 1; count <= 64; ++count) {
    for (const std::size_t bytes :
         {std::size_t{0}, std::size_t{1} << 20, std::size_t{64} << 20, std::size_t{1} << 40}) {
      EXPECT_LE(read_ahead_workers(bytes, count) + 1, count) << count << " processors, " << bytes;
    }
  }
}

TEST(ExportFile, OpenResultsKeepTheSystemError) {
  const test::TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink("loop_b", dir / "loop_a");
  std::filesystem::create_symlink("loop_a", dir / "loop_b");
  test::write_file(dir / "regular", "x");

  struct Case {
    const char* name;
    OpenResult result;
  };
  const Case cases[] = {
      {"absent.txt", {OpenStatus::NotFound, ENOENT}},
      {"folder/absent.txt", {OpenStatus::NotFound, ENOENT}},
      {"loop_a", {OpenStatus::Other, ELOOP}},
      {"regular/child.txt", {OpenStatus::Other, ENOTDIR}},
  };
  for (const auto& [name, result] : cases) {
    const ExportFile file((dir / name).string());
    EXPECT_EQ(file.open_result(), result) << name << ": " << file.open_result().error;
    EXPECT_FALSE(file.is_open()) << name;
  }
  ExportFile opened((dir / "regular").string());
  EXPECT_EQ(opened.open_result(), OpenResult{});
  EXPECT_TRUE(opened.is_open());
  EXPECT_EQ(opened.read_line(), "x");
}

// A folder, a FIFO or a device opens as the system lets it, without waiting for a FIFO's writer,
// and its first read, by any way of reading, ends the run naming it: /dev/zero would give bytes
// without end, a FIFO would wait for them.
TEST(ExportFile, ASpecialFileOpensButItsFirstReadEndsTheRun) {
  const test::TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero");
  const std::pair<const char*, const char*> cases[] = {
      {"folder", "a folder"}, {"fifo", "a FIFO"}, {"zero", "a device"}};
  const std::size_t columns[] = {0, 1};
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    const std::string diagnostic = path + ": not a regular file: " + kind;
    for (int way = 0; way < 3; ++way) {
      ExportFile file(path);
      EXPECT_EQ(file.open_result(), OpenResult{});
      EXPECT_TRUE(file.is_open());
      try {
        Record record;
        if (way == 0) file.read_line();
        if (way == 1) file.search(record, [](const Record&) { return true; });
        if (way == 2) {
          file.read_ahead(columns, ReadAheadSettings{2});
          file.read_record(record);
        }
        ADD_FAILURE() << "read " << way;
      } catch (const RunError& error) {
        EXPECT_EQ(error.diagnostic(), diagnostic) << way;
      }
      file.close();
      EXPECT_FALSE(file.is_open());
      EXPECT_FALSE(file.read_line().has_value());
    }
  }
}

// Every line read, with its number, then the diagnostic of the error that ended the reading.
Lines transcript_of(ExportFile& file) {
  Lines seen;
  try {
    while (const auto line = file.read_line()) {
      seen.push_back(std::to_string(file.line_number()) + " " + std::string(*line));
    }
  } catch (const RunError& error) {
    seen.push_back(error.diagnostic());
  }
  return seen;
}

// A file is opened, checked and read through the calls it is given, here and ahead on the
// workers' threads (pread). Each call interrupted once is made again and changes nothing; each
// failing otherwise gives the open result of its error, or the lines before it and the read error
// at the next line.
TEST(ExportFile, OpensAndReadsThroughTheCallsItIsGiven) {
  const test::TempDir dir;
  const std::string path = (dir / "Quarn_2024-03.txt").string();
  std::string content;
  for (int i = 1; i <= 3000; ++i)
    content += std::to_string(i) + ";" + std::string(i % 40, 'x') + "\r\n";
  test::write_file(path, content);
  const auto read = [&](test::FaultyCalls& calls, bool ahead) {
    ExportFile file(path, calls);
    if (ahead) file.read_ahead({}, {2, 4096});
    return std::pair{file.open_result(), transcript_of(file)};
  };
  test::FaultyCalls counting;
  const Lines clean = read(counting, false).second;
  ASSERT_EQ(clean.size(), 3000U);
  test::FaultyCalls counting_ahead;
  ASSERT_EQ(read(counting_ahead, true).second, clean);
  ASSERT_EQ(counting_ahead.count(test::Call::Read), 0);

  const struct {
    test::Call kind;
    bool ahead;
    bool opening;  // the call is made while opening
  } cases[] = {{test::Call::Open, false, true},
               {test::Call::Fstat, false, true},
               {test::Call::Fcntl, false, true},
               {test::Call::Read, false, false},
               {test::Call::Pread, true, false}};
  for (const auto& c : cases) {
    const int count = (c.ahead ? counting_ahead : counting).count(c.kind);
    ASSERT_GT(count, 0) << test::call_name(c.kind);
    // The workers' last preads, past the end of the file, vary in number with their timing.
    const int last = c.kind == test::Call::Pread ? count / 2 : count;
    for (int nth = 1; nth <= last; ++nth) {
      for (const int error : {EINTR, EIO}) {
        SCOPED_TRACE(std::string(test::call_name(c.kind)) + " #" + std::to_string(nth) + ": " +
                     std::strerror(error));
        test::FaultyCalls calls;
        calls.fail(c.kind, nth, error);
        const auto [open_result, seen] = read(calls, c.ahead);
        EXPECT_EQ(calls.failed(), 1);
        if (error == EINTR) {
          EXPECT_EQ(open_result, OpenResult{});
          EXPECT_EQ(seen, clean);
        } else if (c.opening) {
          EXPECT_EQ(open_result, (OpenResult{OpenStatus::Other, EIO}));
          EXPECT_TRUE(seen.empty());
        } else {
          ASSERT_FALSE(seen.empty());
          const std::size_t before = seen.size() - 1;
          EXPECT_EQ(Lines(seen.begin(), seen.end() - 1),
                    Lines(clean.begin(), clean.begin() + static_cast<long>(before)));
          EXPECT_EQ(seen.back(),
                    path + ":" + std::to_string(before + 1) + ": read error: Input/output error");
        }
      }
    }
  }
}

TEST(ExportFileReadError, NamesThePathAndTheLine) {
  // A regular file of the process table whose first bytes cannot be read.
  ExportFile file("/proc/self/mem");
  if (!file.is_open()) GTEST_SKIP() << "no /proc/self/mem";
  std::string diagnostic;
  try {
    file.read_line();
    ADD_FAILURE() << "no read error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.file(), "/proc/self/mem");
    EXPECT_EQ(error.line(), 1);
    EXPECT_EQ(error.diagnostic().rfind("/proc/self/mem:1: ", 0), 0u) << error.diagnostic();
    diagnostic = error.diagnostic();
  }
  // The same error when the search reads on other threads.
  ExportFile searched("/proc/self/mem");
  const RecordTest test = [](const Record&) { return false; };
  searched.search_ahead([&] { return test; }, {2, 4096});
  Record record;
  EXPECT_EQ(diagnostic_of([&] { searched.search(record, test); }), diagnostic);
  // And when the cells are read there.
  ExportFile read_ahead("/proc/self/mem");
  read_ahead.read_ahead(std::vector<std::size_t>{1}, {2, 4096});
  EXPECT_EQ(diagnostic_of([&] { read_ahead.read_record(record); }), diagnostic);
}

}  // namespace
}  // namespace tavrolin
