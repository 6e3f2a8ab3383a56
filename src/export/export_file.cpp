#include "export/export_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <span>
#include <system_error>
#include <utility>

#include "base/run_error.hpp"
#include "export/site_line.hpp"
#include "export/structural_scan.hpp"

namespace tavrolin {
namespace {

OpenResult failure(int error) {
  return {error == ENOENT ? OpenStatus::NotFound : OpenStatus::Other, error};
}

// Checks the file opened on `fd` and makes it blocking again. Its size is kept in `size`: it
// tells how many workers pay for reading it ahead. What it is, when it is not a regular file,
// goes to `kind`.
OpenResult check_opened_file(const FileDescriptor& fd, std::uint64_t& size,
                             std::string_view& kind) {
  SystemCalls& calls = fd.calls();
  struct stat status {};
  if (retry_interrupted([&] { return calls.fstat(fd.get(), &status); }) != 0) return failure(errno);
  kind = special_file_kind(status.st_mode);
  if (!kind.empty()) return {};
  size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  const int flags = retry_interrupted([&] { return calls.fcntl(fd.get(), F_GETFL, 0); });
  if (flags < 0 ||
      retry_interrupted([&] { return calls.fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK); }) < 0) {
    return failure(errno);
  }
  return {};
}

}  // namespace

namespace {

// The descriptor of `path` opened and checked, or none when it did not open, did not check or is
// no regular file.
FileDescriptor opened_to_read(const std::string& path, SystemCalls& calls, OpenResult& result,
                              std::uint64_t& size, std::string_view& kind) {
  const int opened = open_to_read(path.c_str(), calls);
  if (opened < 0) {
    result = failure(errno);
    return {};
  }
  FileDescriptor fd(opened, calls);
  result = check_opened_file(fd, size, kind);
  if (result.status != OpenStatus::Found || !kind.empty()) return {};
  return fd;
}

}  // namespace

OpenedExport open_export(const std::string& path, SystemCalls& calls) {
  OpenedExport opened;
  FileDescriptor fd = opened_to_read(path, calls, opened.result, opened.size, opened.special_kind);
  if (fd.is_valid()) opened.fd = std::make_shared<const FileDescriptor>(std::move(fd));
  return opened;
}

ExportFile::ExportFile(std::string path, SystemCalls& calls) : path_(std::move(path)) {
  FileDescriptor fd = opened_to_read(path_, calls, open_result_, size_, special_kind_);
  if (!fd.is_valid()) return;
  source_ = ByteSource(std::move(fd));
  allocate_buffer();
}

ExportFile::ExportFile(std::string path, const OpenedExport& opened)
    : path_(std::move(path)),
      open_result_(opened.result),
      special_kind_(opened.special_kind),
      size_(opened.size) {
  if (!opened.fd) return;
  source_ = ByteSource(opened.fd);
  allocate_buffer();
}

ExportFile::ExportFile(std::string path, ByteSource source)
    : path_(std::move(path)), source_(std::move(source)) {
  allocate_buffer();
}

void ExportFile::allocate_buffer() {
  buffer_.resize(kBufferSize);
  separators_.resize(words_for(kBufferSize) + 1);
  line_ends_.resize(separators_.size());
}

void ExportFile::close() {
  if (search_) {
    held_ = search_->take_held();
    search_.reset();
  }
  held_.keep_out_of(buffer_.data(), buffer_.size());
  source_ = ByteSource();
  special_kind_ = {};
  buffer_ = std::vector<char>();  // `= {}` would keep the room of a long line
  separators_ = std::vector<std::uint64_t>();
  line_ends_ = std::vector<std::uint64_t>();
  begin_ = end_ = scanned_ = 0;
  eof_ = true;
  pending_cr_ = false;
}

ReadAheadSettings ExportFile::read_ahead_settings(ThreadBudget& budget) const {
  return {read_ahead_workers(size_, budget.processors()), ReadAheadSettings{}.chunk_bytes, &budget};
}

void ExportFile::read_ahead(std::span<const std::size_t> columns,
                            const ReadAheadSettings& settings) {
  if (!source_.is_open() || settings.workers == 0 || search_ || passed_) return;
  ThreadShare workers = settings.take_workers();
  if (workers.count() == 0) return;
  search_ =
      std::make_unique<ChunkPipeline>(hand_over_reading(), columns, settings, std::move(workers));
  stop_reading_here();
}

void ExportFile::search_ahead(const std::function<RecordTest()>& make_test,
                              const ReadAheadSettings& settings) {
  if (!source_.is_open() || settings.workers == 0 || search_ || passed_) return;
  ThreadShare workers = settings.take_workers();
  if (workers.count() == 0) return;
  search_ =
      std::make_unique<ChunkPipeline>(hand_over_reading(), make_test, settings, std::move(workers));
  stop_reading_here();
}

ChunkPipeline::Start ExportFile::hand_over_reading() {
  return {path_, std::move(buffer_), begin_,       end_, pending_cr_, &source_,
          eof_,  line_number(),      &last_record_};
}

// The reading ahead reads on from here: this reader reads no more.
void ExportFile::stop_reading_here() {
  buffer_ = std::vector<char>();
  separators_ = std::vector<std::uint64_t>();
  line_ends_ = std::vector<std::uint64_t>();
  begin_ = end_ = scanned_ = 0;
  eof_ = true;
  pending_cr_ = false;
}

bool ExportFile::start_at_passing_tail(const RecordTest& test, std::size_t block) {
  if (!special_kind_.empty() || !source_.is_open() || search_ || passed_) return false;
  if (pending_cr_) skip_lf_after_cr();
  const std::uint64_t here = source_.position() - (end_ - begin_);
  const std::uint64_t size = size_ != 0 ? size_ : source_.memory_size();
  if (size <= here) return false;
  std::optional<PassingTail> tail = passing_tail(source_, here, size, test, block);
  if (!tail) return false;
  held_.keep_out_of(buffer_.data(), buffer_.size());
  held_.hold(tail->before);
  held_.own();
  last_record_.handed_out(held_.line());
  last_record_.before_losing(held_.line().data(), held_.line().size());
  source_.move_to(tail->start);
  begin_ = end_ = scanned_ = 0;
  eof_ = false;
  passed_ = std::make_shared<const PassedLines>(source_.share(), here, tail->start, line_number_);
  line_number_ = 0;
  return true;
}

long ExportFile::lines_passed() const {
  return passed_ ? passed_->count() : 0;
}

bool ExportFile::search(Record& record, const RecordTest& test) {
  if (search_) {
    const bool found = search_->search(record, test);
    if (found) last_record_.handed_out(record.line());
    cut_line_ = search_->cut_short_line();
    return found;
  }
  while (read_record(record)) {
    if (test(record)) {
      hold_line({});
      return true;
    }
    hold_line(record.line());
  }
  return false;
}

std::optional<std::string_view> ExportFile::read_line() {
  if (search_) {
    const auto line = search_->next_line();
    if (!line) return std::nullopt;
    return line->text;
  }
  return read_buffered_line();
}

std::optional<std::string_view> ExportFile::read_buffered_line() {
  if (!special_kind_.empty()) {
    throw RunError("not a regular file: " + std::string(special_kind_), path_);
  }
  if (!is_open()) return std::nullopt;
  if (buffer_.size() > kBufferSize) give_back_room();
  if (pending_cr_) skip_lf_after_cr();
  std::size_t searched = 0;  // bytes after begin_ known to hold no line end
  for (;;) {
    const std::size_t line_end = find_line_end(begin_ + searched);
    if (line_end < end_) return take_line(line_end);
    searched = end_ - begin_;
    if (searched > kMaxLineLength) throw line_too_long(path_, line_number() + 1);
    if (!fill()) break;
  }
  if (begin_ == end_) return std::nullopt;
  find_line_end(begin_);  // the last line, without a line end, scanned for its separators
  unterminated_ = true;
  return take_line(end_);
}

void ExportFile::skip_lines(int count) {
  for (int i = 0; i < count; ++i) {
    const std::optional<std::string_view> line = read_line();
    if (!line) break;
    if (line_number() > kHeaderBlockLines || !site_.empty()) continue;
    if (std::optional<std::string> site = site_of_header_line(*line)) site_ = std::move(*site);
  }
  // No line read here is handed out: an export skipped up to where it is read later (the next
  // month's) holds no long line's room meanwhile.
  if (buffer_.size() > kBufferSize) give_back_room();
}

bool ExportFile::read_record(Record& record) {
  if (search_) {
    while (const auto line = search_->next_line()) {
      if (line->text.empty()) continue;
      if (is_record_cut_short(line->text, line->unterminated, search_->line_number())) break;
      line->assign_to(record);
      last_record_.handed_out(line->text);
      return true;
    }
    return false;
  }
  while (const auto line = read_buffered_line()) {
    if (line->empty()) continue;
    if (is_record_cut_short(*line, unterminated_, line_number_)) break;
    const auto first_bit = static_cast<std::size_t>(line->data() - buffer_.data());
    record.assign(*line, {separators_.data(), first_bit});
    last_record_.handed_out(*line);
    return true;
  }
  return false;
}

bool ExportFile::is_record_cut_short(std::string_view line, bool unterminated, long line_number) {
  if (!unterminated || !cut_short(line, last_record_.cells())) return false;
  cut_line_ = line_number;
  return true;
}

// A CR that ended the previous line at the end of the buffer may be the first half of a CR LF.
void ExportFile::skip_lf_after_cr() {
  pending_cr_ = false;
  if (begin_ == end_) fill();
  if (ends_cr_lf({buffer_.data() + begin_, end_ - begin_})) ++begin_;
}

// The buffer is scanned a block at a time as the lines are read, so that the bytes a record is
// cut from are still in the nearest cache when it is cut.
std::size_t ExportFile::find_line_end(std::size_t from) {
  for (;;) {
    const std::size_t at = next_set_bit(line_ends_.data(), from, scanned_);
    if (at < scanned_) return at;
    if (scanned_ == end_) return end_;
    from = std::max(from, scanned_);
    const std::size_t upto = std::min(end_, scanned_ + kScanBlock);
    scan_structure(buffer_.data() + scanned_, upto - scanned_,
                   separators_.data() + scanned_ / kBitsPerWord,
                   line_ends_.data() + scanned_ / kBitsPerWord);
    scanned_ = upto;
  }
}

std::string_view ExportFile::take_line(std::size_t line_end) {
  const std::string_view line(buffer_.data() + begin_, line_end - begin_);
  begin_ = line_end;
  if (line_end < end_) {
    begin_ = after_line_end(buffer_.data(), line_end, end_);
    pending_cr_ = ends_with_lone_cr(buffer_.data(), line_end, end_);
  }
  ++line_number_;
  return line;
}

namespace {

// Doubles the buffer up to one byte more than the longest line, which shows that a line is too
// long. A doubling that would pass an eighth of that goes there at once: the old and the new
// buffer are held together while the bytes move, and the last steps of doubling would hold one of
// half the limit beside the largest (2 MiB with it rather than 8).
std::size_t grown_size(std::size_t size) {
  constexpr std::size_t kLargest = kMaxLineLength + 1;
  std::size_t grown = std::min(size * 2, kLargest);
  if (grown * 8 > kLargest) grown = kLargest;
  return grown;
}

// A buffer of `size` bytes with its separators' and line ends' bits.
std::size_t with_bits(std::size_t size) {
  return size + 2 * (words_for(size) + 1) * sizeof(std::uint64_t);
}

}  // namespace

std::size_t ExportFile::most_room_for(std::size_t line_bytes) {
  std::size_t before = 0;
  std::size_t size = kBufferSize;
  while (size <= line_bytes && size <= kMaxLineLength) {
    before = size;
    size = grown_size(size);
  }
  return with_bits(size) + (before == 0 ? 0 : with_bits(before));
}

void ExportFile::grow_buffer() {
  const std::size_t size = grown_size(buffer_.size());
  buffer_.resize(size);
  separators_.resize(words_for(size) + 1);
  line_ends_.resize(separators_.size());
}

// Gives back the room a long line took once it is read, when the bytes left unread take less
// than half of it: they move to a buffer of the usual size, or just their size, and the file is
// read on through that. Kept, the room of one long line (a station line of 15 MiB) would stay
// taken for the file's whole reading, in every export open at once.
void ExportFile::give_back_room() {
  const std::size_t unread = end_ - begin_;
  if (unread >= buffer_.size() / 2) return;
  held_.keep_out_of(buffer_.data(), buffer_.size());
  last_record_.before_losing(buffer_.data(), buffer_.size());
  std::vector<char> smaller(std::max(kBufferSize, unread));
  std::memcpy(smaller.data(), buffer_.data() + begin_, unread);
  buffer_ = std::move(smaller);
  separators_ = std::vector<std::uint64_t>(words_for(buffer_.size()) + 1);
  line_ends_ = std::vector<std::uint64_t>(separators_.size());
  begin_ = 0;
  end_ = unread;
  scanned_ = 0;
}

// Moves the unread bytes to the front, grows the buffer only when they fill it (a line longer
// than the buffer), and reads more. False at the end of the file.
bool ExportFile::fill() {
  if (eof_) return false;
  held_.keep_out_of(buffer_.data(), buffer_.size());
  last_record_.before_losing(buffer_.data(), buffer_.size());
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) grow_buffer();
  // The bytes kept from before moved, so their bits are found again with the new ones: at most
  // one line, against a buffer of new bytes.
  scanned_ = 0;
  std::size_t count = 0;
  try {
    count = source_.read(std::span<char>(buffer_).subspan(end_));
  } catch (const std::system_error& error) {
    throw read_failed(error, path_, line_number() + 1);
  }
  if (count == 0) {
    eof_ = true;
    return false;
  }
  end_ += count;
  return true;
}

}  // namespace tavrolin
