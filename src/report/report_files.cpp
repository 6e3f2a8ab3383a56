#include "report/report_files.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "base/run_error.hpp"
#include "report/html_writer.hpp"
#include "report/month_figures.hpp"
#include "report/page.hpp"
#include "report/site_pages.hpp"
#include "report/tables.hpp"
#include "report/workbook.hpp"

namespace tavrolin {

namespace {

constexpr std::string_view kWhat = "the report";

void write_lines(SummaryWriter& writer, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) writer.write_line(line);
  writer.start_writeback();
}

}  // namespace

ReportPaths report_paths_beside(const std::string& summary_path) {
  constexpr std::string_view kSummaryEnd = ".csv";
  std::string stem = summary_path;
  if (stem.ends_with(kSummaryEnd)) stem.resize(stem.size() - kSummaryEnd.size());
  return {stem + ".html", stem + ".month.csv", stem + ".tidy.csv", stem + ".qc.csv",
          stem + ".xlsx"};
}

ReportTexts report_texts(const MonthReport& report, const ReportPaths& paths) {
  // The figures are the page's first, then the month table's and the workbook's.
  std::vector<StationFigures> figures =
      naming_out_of_memory(paths.page, [&] { return month_figures(report.stations, report.days); });
  std::vector<std::string> month =
      naming_out_of_memory(paths.month_table, [&] { return month_table(report, figures); });
  return {std::move(month), std::move(figures)};
}

ReportFiles::ReportFiles(const MonthReport& report, const ReportTexts& texts,
                         const ReportPaths& paths, SystemCalls& calls)
    : calls_(calls),
      page_path_(paths.page),
      page_(paths.page, calls, std::string(kWhat)),
      month_table_(paths.month_table, calls, std::string(kWhat)),
      tidy_table_(paths.tidy_table, calls, std::string(kWhat)),
      qc_table_(paths.qc_table, calls, std::string(kWhat)),
      workbook_(paths.workbook, calls, std::string(kWhat)) {
  // The folder's pages, the page among them, as they will be once the files are in place.
  const std::vector<FolderPage> pages =
      with_page(pages_in(folder_of(paths.page), calls), paths.page);
  // The page a block at a time, as it is made: HTML keeps its own line ends.
  naming_out_of_memory(paths.page, [&] {
    HtmlWriter page([&](std::string_view block) { page_.write_text(block); });
    const SiteHeading heading{report.site, links_of_month(pages, report.year, report.month)};
    write_report_page(page, report, texts.figures, heading);
  });
  page_.start_writeback();
  write_lines(month_table_, texts.month_table);
  naming_out_of_memory(paths.tidy_table, [&] {
    for_each_tidy_line(report, [&](std::string_view line) { tidy_table_.write_line(line); });
  });
  tidy_table_.start_writeback();
  naming_out_of_memory(paths.qc_table, [&] {
    for_each_qc_line(report, [&](std::string_view line) { qc_table_.write_line(line); });
  });
  qc_table_.start_writeback();
  // libxlsxwriter opens the temporary file again by a name of its own and writes it itself. On
  // this thread: made beside the others on four processors, it gained nothing on a month of
  // one-minute records of 20 stations.
  const std::string workbook_path = workbook_.path_to_reopen();
  naming_out_of_memory(paths.workbook, [&] {
    write_workbook(report, texts.figures, workbook_path, paths.workbook);
  });
  workbook_.start_writeback();
  index_.emplace(folder_of(paths.page), pages, report.site, calls);
}

void ReportFiles::commit() {
  try {
    for (SummaryWriter* file :
         {&page_, &month_table_, &tidy_table_, &qc_table_, &workbook_, &index_->file()}) {
      file->commit(SummaryWriter::FolderSync::Later);
    }
  } catch (const RunError&) {
    // The files renamed before the failure stay, and their folder is synced; the failure told is
    // the file's, which ends the run all the same.
    try {
      sync_folder_of(page_path_, calls_);
    } catch (const RunError&) {
    }
    throw;
  }
  sync_folder_of(page_path_, calls_);
}

}  // namespace tavrolin
