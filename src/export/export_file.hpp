#pragma once

// An export file opened and read forwards a line and a record at a time, through one bounded
// buffer, or ahead by workers (see chunk_pipeline.hpp); how its opening went, for the run's report.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/system_calls.hpp"
#include "export/byte_source.hpp"
#include "export/chunk_pipeline.hpp"
#include "export/last_line.hpp"
#include "export/line_rules.hpp"
#include "export/passed_lines.hpp"
#include "export/record.hpp"
#include "export/tail_from_end.hpp"

namespace tavrolin {

// How the opening of an export file went. The error is the system's errno of a failure.
enum class OpenStatus { Found, NotFound, Other };
struct OpenResult {
  OpenStatus status = OpenStatus::Found;
  int error = 0;

  bool operator==(const OpenResult&) const = default;
};

// An export opened once for several readers, each of which reads it at its own place (see
// SharedExports): how its opening went, and what it is when it is no regular file.
struct OpenedExport {
  std::shared_ptr<const FileDescriptor> fd;  // null when it did not open or is no regular file
  OpenResult result;
  std::uint64_t size = 0;
  std::string_view special_kind;
};

// Opens `path` read-only through `calls`, as ExportFile does; never throws for a failure.
OpenedExport open_export(const std::string& path, SystemCalls& calls);

// An export file read forwards through one buffer, a line at a time. Lines end at CR LF, a lone
// LF or a lone CR; bytes pass unchanged. A file is never held whole, and a line of more than
// kMaxLineLength bytes ends the run, so the buffer never outgrows that.
class ExportFile {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
  static constexpr std::size_t kMaxLineLength = tavrolin::kMaxLineLength;
  // The lines before the first data record: the station line, then the lines the walk passes
  // unread, one of which may name the site.
  static constexpr int kHeaderBlockLines = 7;

  // The most a reader holds while it reads a line of `line_bytes` into its buffer: the buffer
  // grown to hold it and the one it grew from, both alive while the bytes move, with their bits.
  static std::size_t most_room_for(std::size_t line_bytes);

  // Opens `path` read-only, to read it through `calls`. Never throws for an open failure: see
  // open_result(). A file that is not a regular one (a folder, a FIFO, a device) opens, as the
  // system lets it, without waiting; but its first read ends the run, naming it. So one that is
  // never read (a next month's export not needed yet) changes nothing, and one that is read
  // never blocks the run nor feeds it without end.
  explicit ExportFile(std::string path, SystemCalls& calls = operating_system());
  // A reader of an export opened once for several, from its start.
  ExportFile(std::string path, const OpenedExport& opened);
  // Reads `source`; `path` names it in diagnostics.
  ExportFile(std::string path, ByteSource source);

  const OpenResult& open_result() const { return open_result_; }
  bool is_open() const { return source_.is_open() || !special_kind_.empty(); }
  const std::string& path() const { return path_; }
  // Number of the line last read (1-based); 0 before the first read. After lines passed by
  // start_at_passing_tail() it counts their line ends, once, the first time it is asked.
  long line_number() const {
    return search_ ? search_->line_number() : lines_passed() + line_number_;
  }
  // line_number() less the lines that start_at_passing_tail() passed, which passed_lines()
  // counts when asked: for a number that may never be shown, taken without counting them.
  long line_number_after_passed() const { return search_ ? search_->line_number() : line_number_; }
  // The lines start_at_passing_tail() passed, and those before; null when it passed none.
  const std::shared_ptr<const PassedLines>& passed_lines() const { return passed_; }

  // The next line without its line end, valid until the next read; nullopt at the end of the file.
  // Throws RunError (with this file's path and line) on a read error or a line longer than
  // kMaxLineLength.
  std::optional<std::string_view> read_line();
  // Reads past up to `count` lines, empty or not, keeping the site that one of the header block
  // names (export/site_line.hpp).
  void skip_lines(int count);
  // The site a line of the header block read past named; empty when none did.
  const std::string& site() const { return site_; }
  // The next data record: empty lines are no record and are read past. False at the end of file,
  // and at a last line cut short (see export/last_line.hpp), which is no record.
  bool read_record(Record& record);
  // The number of the last line when it was found cut short and left out; 0 otherwise.
  long cut_short_line() const { return cut_line_ == 0 ? 0 : lines_passed() + cut_line_; }

  // Keeps `line`, a line this file gave, readable across the next reads: it is copied only if a
  // refill of the buffer would move or overwrite it. held_line() gives it back.
  void hold_line(std::string_view line) { held_.hold(line); }
  std::string_view held_line() const { return search_ ? search_->held() : held_.line(); }

  // Reads records until one passes `test`, which is left in `record`; false at the end of the
  // file. Every record read is tested, in file order: a test that throws ends the search at that
  // record's line. The last record before the one found, or before the end, is held
  // (held_line(); empty when there was none).
  bool search(Record& record, const RecordTest& test);
  // Moves the reading on to the last records of the file that pass `test` (see passing_tail),
  // found by reading back from its end, for a search of the first that passes: the lines before
  // them are not read, and the record before them is held (held_line()) and stands as the record
  // handed out last. False, with the file left where it stands, when that cannot be told without
  // the lines before, or the file is being read ahead.
  // `block`: the bytes read back at a time.
  bool start_at_passing_tail(const RecordTest& test, std::size_t block = kTailBlock);

  // From here on the search, and the reading after it, run on other threads (nothing changes
  // with no workers): the workers test their records with tests made by `make_test`, here, one
  // for each. The lines, line numbers, the record found, the errors and the held line stay
  // those of reading here. The file is not moved until it is closed.
  void search_ahead(const std::function<RecordTest()>& make_test,
                    const ReadAheadSettings& settings);

  // From here on the lines are read, and the records cut with `columns` read as numbers, ahead on
  // other threads (nothing changes with no workers). The lines, line numbers, readings and
  // errors stay those of reading here. Held lines are not kept then, and the file is not moved
  // until it is closed.
  void read_ahead(std::span<const std::size_t> columns, const ReadAheadSettings& settings);
  // As many workers as pay for this file's size on the budget's processors (see
  // read_ahead_workers), taken from `budget` when the reading ahead starts.
  ReadAheadSettings read_ahead_settings(ThreadBudget& budget) const;

  void close();

 private:
  std::optional<std::string_view> read_buffered_line();
  bool is_record_cut_short(std::string_view line, bool unterminated, long line_number);
  ChunkPipeline::Start hand_over_reading();
  void stop_reading_here();
  // Bytes scanned for their structure at a time: a part of the nearest cache.
  static constexpr std::size_t kScanBlock = 4096;

  // The lines that start_at_passing_tail() passed without reading them, and those before.
  long lines_passed() const;

  void allocate_buffer();
  bool fill();
  void grow_buffer();
  void give_back_room();
  void skip_lf_after_cr();
  std::size_t find_line_end(std::size_t from);
  std::string_view take_line(std::size_t line_end);

  std::string path_;
  ByteSource source_;
  OpenResult open_result_;
  std::string_view special_kind_;  // what the file is when not a regular file; empty otherwise
  std::uint64_t size_ = 0;         // as the file opened; 0 for bytes fed from memory
  long line_number_ = 0;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last valid byte
  bool eof_ = false;
  bool unterminated_ = false;  // the line last read ended at the file's end, with no line end
  bool pending_cr_ = false;  // the last line ended with CR at the buffer's end: skip a following LF
  // The separators and line ends of [0, scanned_), one bit a byte; scanned_ is a multiple of 64
  // or end_.
  std::vector<std::uint64_t> separators_;
  std::vector<std::uint64_t> line_ends_;
  std::size_t scanned_ = 0;
  HeldLine held_;
  LastRecordCells last_record_;
  long cut_line_ = 0;  // counted as line_number_ is
  // The lines that start_at_passing_tail() passed: shared with those who number the lines after
  // them, and counted only when one of those numbers is shown.
  std::shared_ptr<const PassedLines> passed_;
  std::string site_;
  // Last: its threads read through the members above, and stop before they go.
  std::unique_ptr<ChunkPipeline> search_;
};

}  // namespace tavrolin
