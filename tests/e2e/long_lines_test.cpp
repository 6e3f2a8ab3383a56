// The real executable on exports with a line of 200 MB: the run ends at the line's 16 MiB with
// its diagnostic, and its memory stays far below the line's length.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/installed.hpp"
#include "samplegen/samplegen.hpp"

namespace tavrolin {
namespace {

constexpr std::size_t kLongLine = 200'000'000;
constexpr long kMemoryBoundKiB = 64 * 1024;

// A sanitizer's shadow memory and quarantine are no measure of the program's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif

class LongLines : public test::Installed {
 protected:
  // The export of `month` as the logger writes it: one record every ten minutes for 20 stations,
  // the text split into lines (without their CR LF).
  static std::vector<std::string> export_lines(int month) {
    samplegen::Options options;
    options.year = 2024;
    options.month = month;
    options.interval_seconds = 600;
    options.stations = samplegen::station_mix(12, 4, 4);
    std::ostringstream text;
    samplegen::write_export(text, options);
    std::vector<std::string> lines;
    std::istringstream in(text.str());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  // Writes the lines with CR LF, `filler` bytes of `fill` added to line `long_line` (1-based).
  void write_export(const std::string& name, const std::vector<std::string>& lines,
                    std::size_t long_line, char fill) const {
    std::ofstream out(install_ / name, std::ios::binary);
    const std::string chunk(1 << 20, fill);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      out << lines[i];
      if (i + 1 == long_line) {
        for (std::size_t written = 0; written < kLongLine; written += chunk.size()) {
          out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
      }
      out << "\r\n";
    }
    ASSERT_TRUE(out.flush()) << name;
  }

  // The largest resident size of any program this test has run and waited for.
  static long peak_of_children_KiB() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
  }
};

TEST_F(LongLines, EndTheRunAt16MiBInBoundedMemory) {
  const std::vector<std::string> january = export_lines(1);
  const std::vector<std::string> february = export_lines(2);
  write_export("Quarn_2024-03.txt", export_lines(3), 0, ' ');
  struct Case {
    const char* what;
    std::size_t january_line, february_line;
    char fill;
    std::string diagnostic;
  };
  const Case cases[] = {
      {"station line of millions of cells", 1, 0, ';',
       in_install("Quarn_2024-01.txt") + ":1: line longer than 16 MiB\n"},
      {"station cell of 200 MB", 1, 0, 'x',
       in_install("Quarn_2024-01.txt") + ":1: line longer than 16 MiB\n"},
      {"data record of the summarised month", 0, 500, '1',
       in_install("Quarn_2024-02.txt") + ":500: line longer than 16 MiB\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_export("Quarn_2024-01.txt", january, c.january_line, c.fill);
    write_export("Quarn_2024-02.txt", february, c.february_line, c.fill);
    const test::ProgramResult result = run_with({"--month=2024-02"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.diagnostic);
    EXPECT_FALSE(std::filesystem::exists(install_ / "Tavrolin_2024-02.csv"));
  }
  // The same exports without the long line give a summary, so it was the line that ended them.
  write_export("Quarn_2024-01.txt", january, 0, ' ');
  write_export("Quarn_2024-02.txt", february, 0, ' ');
  EXPECT_EQ(run_with({"--month=2024-02"}).exit_status, 0);
  if (kMeasuresMemory) {
    EXPECT_LT(peak_of_children_KiB(), kMemoryBoundKiB);
  }
}

}  // namespace
}  // namespace tavrolin
