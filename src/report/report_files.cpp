#include "report/report_files.hpp"

#include <string_view>
#include <vector>

#include "report/month_figures.hpp"
#include "report/page.hpp"
#include "report/tables.hpp"
#include "summary/summary_writer.hpp"

namespace tavrolin {

namespace {

void write_lines(const std::string& path, const std::vector<std::string>& lines,
                 SystemCalls& calls) {
  SummaryWriter writer(path, calls, "the report");
  for (const std::string& line : lines) writer.write_line(line);
  writer.commit();
}

// The page's lines, so that it has the CR LF line ends of the other files.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

ReportPaths report_paths_beside(const std::string& summary_path) {
  constexpr std::string_view kSummaryEnd = ".csv";
  std::string stem = summary_path;
  if (stem.ends_with(kSummaryEnd)) stem.resize(stem.size() - kSummaryEnd.size());
  return {stem + ".html", stem + ".month.csv", stem + ".tidy.csv"};
}

void write_report(const MonthReport& report, const ReportPaths& paths, SystemCalls& calls) {
  const std::vector<StationFigures> figures = month_figures(report.stations, report.days);
  write_lines(paths.page, lines_of(report_page(report, figures)), calls);
  write_lines(paths.month_table, month_table(report, figures), calls);
  write_lines(paths.tidy_table, tidy_table(report), calls);
}

}  // namespace tavrolin
