#include "report/report_files.hpp"

#include <string_view>
#include <vector>

#include "base/run_error.hpp"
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
  writer.commit(SummaryWriter::FolderSync::Later);
}

// The page as one text: HTML keeps its own line ends.
void write_text(const std::string& path, std::string_view text, SystemCalls& calls) {
  SummaryWriter writer(path, calls, "the report");
  writer.write_text(text);
  writer.commit(SummaryWriter::FolderSync::Later);
}

}  // namespace

ReportPaths report_paths_beside(const std::string& summary_path) {
  constexpr std::string_view kSummaryEnd = ".csv";
  std::string stem = summary_path;
  if (stem.ends_with(kSummaryEnd)) stem.resize(stem.size() - kSummaryEnd.size());
  return {stem + ".html", stem + ".month.csv", stem + ".tidy.csv"};
}

ReportTexts report_texts(const MonthReport& report) {
  const std::vector<StationFigures> figures = month_figures(report.stations, report.days);
  return {report_page(report, figures), month_table(report, figures), tidy_table(report)};
}

void write_report(const ReportTexts& texts, const ReportPaths& paths, SystemCalls& calls) {
  // The three files are renamed into one folder, which is synced once for them all; also after a
  // failure, since the files renamed before it stay.
  try {
    write_text(paths.page, texts.page, calls);
    write_lines(paths.month_table, texts.month_table, calls);
    write_lines(paths.tidy_table, texts.tidy_table, calls);
  } catch (const RunError&) {
    sync_folder_of(paths.page, calls);
    throw;
  }
  sync_folder_of(paths.page, calls);
}

}  // namespace tavrolin
