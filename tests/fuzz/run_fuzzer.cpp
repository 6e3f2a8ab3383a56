// The whole run in process on three fuzzed exports, at a fixed clock: it ends with an exit status
// of 0 to 3; exit 1 leaves exactly one line on stderr and the earlier summary as it was; exit 0
// and 3 leave a complete summary of CR LF lines, with nothing on stderr but the lines naming a last
// line cut short and, for 3, one line more; and no other file is ever left in the folder.
// Run again with --report, it ends alike, with the same summary and stderr, and writes the
// report's five files beside a summary, none without one.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "run/run.hpp"
#include "support/captured_console.hpp"

namespace {

// The input is the previous, the reference and the next month's export, in that order, with
// this line between them; an export left out is a missing file.
constexpr std::string_view kSeparator = "\n=====\n";
// The 2nd of March at 10:00: day 1 is summarised, from the evening of 29 February on.
const tavrolin::LocalClock kClock{2024, 3, 2, 10};
const char* const kExports[] = {"Quarn_2024-02.txt", "Quarn_2024-03.txt", "Quarn_2024-04.txt"};
constexpr std::string_view kSummary = "Tavrolin_2024-03.csv";
constexpr std::string_view kEarlierSummary = "an earlier summary\r\n";
// The page first; the folder's index of pages beside them.
const char* const kReportFiles[] = {"Tavrolin_2024-03.html",     "Tavrolin_2024-03.month.csv",
                                    "Tavrolin_2024-03.tidy.csv", "Tavrolin_2024-03.qc.csv",
                                    "Tavrolin_2024-03.xlsx",     "index.html"};

[[noreturn]] void broken(const char* what, int status, const std::string& err) {
  std::fprintf(stderr, "invariant broken: %s (exit %d, stderr \"%s\")\n", what, status,
               err.c_str());
  std::abort();
}

// One folder for the whole fuzzing process, removed when it exits.
class Folder {
 public:
  Folder() {
    std::string pattern = "/tmp/tavrolin-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern + '/';
  }
  ~Folder() {
    clear();
    ::rmdir(path_.c_str());
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& path() const { return path_; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path_.c_str());
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }
  void clear() const {
    for (const std::string& name : entries()) ::unlink((path_ + name).c_str());
  }

 private:
  std::string path_;
};

const Folder& the_folder() {
  static const Folder folder;
  return folder;
}

const std::string& folder() {
  return the_folder().path();
}

std::vector<std::string> entries() {
  return the_folder().entries();
}

void clear_folder() {
  the_folder().clear();
}

void write(const std::string& name, std::string_view bytes) {
  std::ofstream out(folder() + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) std::abort();
}

std::string read(const std::string& name) {
  std::ifstream in(folder() + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string_view> split_exports(std::string_view input) {
  std::vector<std::string_view> parts;
  while (parts.size() < 2) {
    const std::size_t at = input.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(input);
  return parts;
}

std::size_t count(std::string_view text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// Six header lines and one line per closed day, each ending with CR LF and holding no other
// line end.
void check_complete_summary(const std::string& summary, int status, const std::string& err) {
  if (summary.size() < 2 || !summary.ends_with("\r\n")) broken("summary end", status, err);
  const std::size_t lines = count(summary, '\n');
  if (count(summary, '\r') != lines || summary.find("\r\n\r") != std::string::npos) {
    broken("line ends", status, err);
  }
  for (std::size_t at = summary.find('\n'); at != std::string::npos;
       at = summary.find('\n', at + 1)) {
    if (summary[at - 1] != '\r') broken("LF without CR", status, err);
  }
  const std::size_t expected = status == tavrolin::kExitSuccess ? 7 : 6;
  if (lines != expected) broken("number of summary lines", status, err);
  if (!summary.starts_with("          ;") || summary.find("\r\n----------;") == std::string::npos ||
      summary.find("\r\n   Date   ;") == std::string::npos) {
    broken("header rows", status, err);
  }
}

// stderr without the lines that name an export's last line left out as a record cut short,
// which a run that writes its summary may add before its own.
std::string without_cut_short_lines(const std::string& err) {
  static constexpr std::string_view kCutShort =
      ": the last line has no line end and fewer cells than the record before it: left out as a "
      "record cut short\n";
  std::string rest;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    const std::string_view line(err.data() + at, end - at);
    if (!line.ends_with(kCutShort)) rest += line;
    at = end;
  }
  return rest;
}

// What one run must leave: see the top of this file.
void check_run(int status, const std::string& all_err, const std::string& summary,
               const std::vector<std::string>& expected_entries) {
  if (status < 0 || status > 3) broken("exit status", status, all_err);
  if (entries() != expected_entries) broken("a stray or missing file", status, all_err);
  const std::string err =
      status == tavrolin::kExitFailure ? all_err : without_cut_short_lines(all_err);
  switch (status) {
    case tavrolin::kExitFailure:
      if (count(err, '\n') != 1 || !err.ends_with('\n')) broken("one diagnostic line", status, err);
      if (summary != kEarlierSummary) broken("earlier summary changed", status, err);
      break;
    case tavrolin::kExitOpenFailure:
      if (summary != kEarlierSummary) broken("earlier summary changed", status, err);
      break;
    case tavrolin::kExitIncomplete:
      if (count(err, '\n') != 1 || !err.ends_with('\n')) broken("one line on stderr", status, err);
      check_complete_summary(summary, status, err);
      break;
    default:
      if (!err.empty()) broken("stderr of a success", status, err);
      check_complete_summary(summary, status, err);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  clear_folder();
  const std::vector<std::string_view> parts =
      split_exports({reinterpret_cast<const char*>(data), size});
  std::vector<std::string> expected_entries;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    write(kExports[i], parts[i]);
    expected_entries.push_back(kExports[i]);
  }
  write(std::string(kSummary), kEarlierSummary);
  expected_entries.emplace_back(kSummary);
  std::sort(expected_entries.begin(), expected_entries.end());

  tavrolin::test::CapturedConsole console;
  const int status = tavrolin::run({{}, kClock, folder() + "tavrolin"}, console);
  const std::string err = console.err_text();
  const std::string summary = read(std::string(kSummary));
  check_run(status, err, summary, expected_entries);

  write(std::string(kSummary), kEarlierSummary);
  tavrolin::test::CapturedConsole report_console;
  const int report_status =
      tavrolin::run({{"--report"}, kClock, folder() + "tavrolin"}, report_console);
  if (report_status != status) broken("another exit status with --report", report_status, err);
  if (report_console.err_text() != err) broken("another stderr with --report", status, err);
  if (read(std::string(kSummary)) != summary) broken("another summary with --report", status, err);
  if (status == tavrolin::kExitSuccess || status == tavrolin::kExitIncomplete) {
    expected_entries.insert(expected_entries.end(), std::begin(kReportFiles),
                            std::end(kReportFiles));
    std::sort(expected_entries.begin(), expected_entries.end());
    if (!read(kReportFiles[0]).ends_with("</html>\n")) broken("page end", status, err);
  }
  if (entries() != expected_entries) broken("report files, or a stray one", status, err);
  return 0;
}
