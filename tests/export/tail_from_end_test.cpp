#include "export/tail_from_end.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/run_error.hpp"
#include "export/export_file.hpp"
#include "export/record.hpp"
#include "support/faulty_calls.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

// The test of an evening: day 31 from 19:00, the record's day and time read as the walk reads
// them (a day or time that is no number throws).
bool evening(const Record& record) {
  return record.JourLu() == 31 && record.TimeLu() >= 19 * 60;
}

// What a search for the evening and the reading after it give: the record found and each record
// after it with its line number, or the record held when none was found, the last line cut
// short, and the error that ended the reading.
struct Reading {
  bool found = false;
  std::vector<std::string> records;  // "line:text"
  std::string held;
  long cut_short = 0;
  std::string error;

  bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
  out << (r.found ? "found" : "not found") << ", held '" << r.held << "', cut short " << r.cut_short
      << ", error '" << r.error << "', records:";
  for (const std::string& record : r.records) out << " [" << record << ']';
  return out;
}

// Reads `text` as the walk reads the previous month's export, its 7 header lines first, either
// searching forwards through the whole of it, or from its end reading `block` bytes back at a
// time (`moved` tells whether the reading moved there). The bytes come `chunk` at a time.
Reading read_evening(const std::string& text, std::optional<std::size_t> block,
                     std::size_t chunk = ByteSource::kWhole, bool* moved = nullptr) {
  ExportFile file("previous.txt", ByteSource(text, chunk));
  Reading reading;
  try {
    file.skip_lines(7);
    if (block) {
      const bool from_end = file.start_at_passing_tail(evening, *block);
      if (moved != nullptr) *moved = from_end;
    }
    Record record;
    reading.found = file.search(record, evening);
    if (reading.found) {
      do {
        reading.records.push_back(std::to_string(file.line_number()) + ':' +
                                  std::string(record.line()));
      } while (file.read_record(record));
    }
    reading.held = std::string(file.held_line());
  } catch (const RunError& error) {
    reading.error = error.diagnostic();
  }
  file.close();
  reading.cut_short = file.cut_short_line();
  return reading;
}

const std::string kHeader = "stations;a;b\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\n";

// Records "31/01/2024 hh:mm;<hh>;<mm>" every `step` minutes from `from` to `to` (minutes of the
// day), each ended by `end`.
std::string day_31(int from, int to, int step, const std::string& end = "\r\n") {
  std::string text;
  for (int m = from; m < to; m += step) {
    const auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    text += "31/01/2024 " + two(m / 60) + ':' + two(m % 60) + ';' + two(m / 60) + ';' +
            two(m % 60) + end;
  }
  return text;
}

struct Case {
  const char* name;
  std::string text;
  bool from_end;  // the end tells where the evening starts; else the whole file is read
};

// The reading from the end gives what the reading of the whole file gives, in every case where
// the records come in time order: each line end, empty lines, a last line without its line end
// or cut short, a file without the evening, one whose every record is of it, a record too long,
// bad lines in the evening, read back one byte at a time up to whole blocks, the bytes handed
// over in small pieces.
TEST(PassingTail, GivesWhatTheSearchThroughTheWholeFileGives) {
  const std::string crlf = day_31(0, 24 * 60, 30);
  const std::string lf = day_31(0, 24 * 60, 30, "\n");
  const std::string cr = day_31(0, 24 * 60, 30, "\r");
  const std::string long_cell(kMaxLineLength, '7');
  const std::vector<Case> cases = {
      {"crlf", kHeader + crlf, true},
      {"lf", kHeader + lf, true},
      {"lone_cr", kHeader + cr, true},
      {"mixed_ends",
       kHeader + day_31(0, 18 * 60, 60, "\n") + day_31(18 * 60, 21 * 60, 20, "\r") +
           day_31(21 * 60, 24 * 60, 15, "\r\n"),
       true},
      {"empty_lines_around_the_limit",
       kHeader + day_31(0, 19 * 60, 30) + "\r\n\n\r" + day_31(19 * 60, 24 * 60, 30) + "\r\n\r\n",
       true},
      {"no_last_line_end", kHeader + crlf + "31/01/2024 23:59;23;59", true},
      {"last_line_cut_short", kHeader + crlf + "31/01/2024 23:59;2", true},
      {"only_the_last_line_in_the_evening_cut_short",
       kHeader + day_31(0, 19 * 60, 30) + "31/01/2024 19:30;1", true},
      {"limit_record_last_without_line_end",
       kHeader + day_31(0, 19 * 60, 30) + "31/01/2024 19:30;19;30", true},
      {"no_evening", kHeader + day_31(0, 17 * 60, 10), true},
      {"no_evening_last_line_cut_short", kHeader + day_31(0, 17 * 60, 10) + "31/01/2024 17:10",
       true},
      {"every_record_in_the_evening", kHeader + day_31(19 * 60, 24 * 60, 30), false},
      {"one_record", kHeader + "31/01/2024 12:00;1;2\r\n", true},
      {"no_record", kHeader, false},
      {"only_empty_lines", kHeader + "\r\n\r\n", false},
      {"cell_no_test_reads_in_the_evening",
       kHeader + day_31(0, 20 * 60, 30) + "31/01/2024 20:00;x,5;0\r\n" +
           day_31(20 * 60 + 30, 24 * 60, 30),
       true},
      {"bad_time_in_the_evening",
       kHeader + day_31(0, 20 * 60, 30) + "31/01/2024 2x:00;1;0\r\n" +
           day_31(20 * 60 + 30, 24 * 60, 30),
       false},
      {"bad_time_just_before_the_evening",
       kHeader + day_31(0, 18 * 60, 30) + "31/01/2024 1x:30;1;0\r\n" + day_31(19 * 60, 24 * 60, 30),
       false},
      {"too_long_in_the_evening",
       kHeader + day_31(0, 20 * 60, 30) + "31/01/2024 20:00;" + long_cell + "\r\n" +
           day_31(20 * 60 + 30, 24 * 60, 30),
       false},
      {"too_long_before_the_evening",
       kHeader + day_31(0, 18 * 60, 30) + "31/01/2024 18:30;" + long_cell + "\r\n" +
           day_31(19 * 60, 24 * 60, 30),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading whole = read_evening(c.text, std::nullopt);
    const bool long_line = c.text.size() > kMaxLineLength;
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{17},
                                    std::size_t{4096}, kTailBlock}) {
      if (long_line && block < 4096) continue;  // a byte at a time through 16 MiB
      SCOPED_TRACE("back " + std::to_string(block) + " bytes at a time");
      for (const std::size_t chunk : {ByteSource::kWhole, std::size_t{7}}) {
        if (long_line && chunk != ByteSource::kWhole) continue;
        bool moved = false;
        EXPECT_EQ(read_evening(c.text, block, chunk, &moved), whole);
        EXPECT_EQ(moved, c.from_end);
      }
    }
  }
}

// From the end, the lines before the evening are not read: one that would have ended the search
// through the whole file (a day that is no number), or been its limit record out of time order,
// changes nothing; the evening's records keep their line numbers.
TEST(PassingTail, TheLinesBeforeTheEveningAreNotRead) {
  const std::string evening_records = day_31(18 * 60, 24 * 60, 30);
  const std::string clean = kHeader + day_31(0, 12 * 60, 30) + evening_records;
  const std::string bad_day =
      kHeader + "3x/01/2024 00:00;0;0\r\n" + day_31(30, 12 * 60, 30) + evening_records;
  const std::string stray_limit =
      kHeader + "31/12/2023 23:00;23;0\r\n" + day_31(30, 12 * 60, 30) + evening_records;
  const Reading expected = read_evening(clean, std::nullopt);
  ASSERT_TRUE(expected.found);
  ASSERT_EQ(expected.records.front(), "34:31/01/2024 19:00;19;00");
  EXPECT_NE(read_evening(bad_day, std::nullopt).error, "");
  EXPECT_NE(read_evening(stray_limit, std::nullopt).records.front(), expected.records.front());
  for (const std::string& text : {clean, bad_day, stray_limit}) {
    EXPECT_EQ(read_evening(text, kTailBlock), expected);
  }
}

// From the end, the lines passed are counted only when a line number after them is asked for,
// once, even after the file is closed (the findings are written after the walk): a run that
// shows no such number never reads them. The numbers are those of the search through the whole
// file.
TEST(PassingTail, ThePassedLinesAreCountedOnlyWhenANumberAfterThemIsAsked) {
  const test::TempDir dir;
  const std::string path = (dir / "Quarn_2024-01.txt").string();
  test::write_file(path, kHeader + day_31(0, 18 * 60, 1) + day_31(18 * 60, 24 * 60, 30));
  const Reading expected = read_evening(test::read_file(path), std::nullopt);
  ASSERT_TRUE(expected.found);

  test::FaultyCalls calls;
  ExportFile file(path, calls);
  file.skip_lines(7);
  ASSERT_TRUE(file.start_at_passing_tail(evening, 256));
  Record record;
  ASSERT_TRUE(file.search(record, evening));
  std::vector<long> after_passed;
  do {
    after_passed.push_back(file.line_number_after_passed());
  } while (file.read_record(record));
  const std::shared_ptr<const PassedLines> passed = file.passed_lines();
  ASSERT_NE(passed, nullptr);
  file.close();
  const int preads_before_asked = calls.count(test::Call::Pread);
  ASSERT_EQ(after_passed.size(), expected.records.size());
  for (std::size_t i = 0; i < after_passed.size(); ++i) {
    const std::string& shown = expected.records[i];
    EXPECT_EQ(std::to_string(passed->count() + after_passed[i]), shown.substr(0, shown.find(':')));
  }
  const int preads_counting = calls.count(test::Call::Pread) - preads_before_asked;
  // The 1,080 lines passed, 26 KB, are read in one go, the first time only.
  EXPECT_EQ(preads_counting, 1);
  EXPECT_EQ(file.line_number(), passed->count() + after_passed.back());
  EXPECT_EQ(calls.count(test::Call::Pread), preads_before_asked + preads_counting);
}

// The line ends of a part of a file, CR LF once however the reads cut it.
TEST(PassingTail, LineEndsAreCountedAsTheReadersCutLines) {
  struct Count {
    const char* text;
    std::uint64_t ends;
  };
  for (const Count& c : {Count{"", 0}, Count{"a\r\nb\r\n", 2}, Count{"a\nb\n", 2},
                         Count{"a\rb\r", 2}, Count{"a\r\r\nb\n\r", 4}, Count{"\r\n\r\n\n\r", 4}}) {
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, kTailBlock}) {
      const std::string text(c.text);
      const ByteSource source(text, 1);
      EXPECT_EQ(line_ends_in(source, 0, text.size(), block), c.ends) << c.text << " by " << block;
    }
  }
}

}  // namespace
}  // namespace tavrolin
