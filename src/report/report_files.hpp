#pragma once

// Writing the report's five files beside the summary, each as the summary is written: through
// a temporary file, synced, then renamed into place.

#include <string>
#include <vector>

#include "base/system_calls.hpp"
#include "report/month_report.hpp"
#include "summary/summary_writer.hpp"

namespace tavrolin {

struct ReportPaths {
  std::string page;         // Tavrolin_<year>-<MM>.html
  std::string month_table;  // Tavrolin_<year>-<MM>.month.csv
  std::string tidy_table;   // Tavrolin_<year>-<MM>.tidy.csv
  std::string qc_table;     // Tavrolin_<year>-<MM>.qc.csv
  std::string workbook;     // Tavrolin_<year>-<MM>.xlsx
};

// The report's files beside the summary "<folder>/Tavrolin_<year>-<MM>.csv".
ReportPaths report_paths_beside(const std::string& summary_path);

// The report's small texts, made ahead of their writing: the lines of the month table without
// their CR LF, some hundreds of bytes a station; and the month's figures, which the page and the
// workbook show too. The page, some kilobytes a station, and the tidy and the qc tables, a row per
// day, station and quantity and a row per reading flagged, are written as they are made.
struct ReportTexts {
  std::vector<std::string> month_table;
  std::vector<StationFigures> figures;
};

// Works out the month's figures and makes the month table's lines. Touches no file; running out
// of memory names the file of `paths` whose text was being made.
ReportTexts report_texts(const MonthReport& report, const ReportPaths& paths);

// The report's five files written beside the summary under temporary names, or none, and their
// writeback started; none of them is in place yet. A sync of their folder made meanwhile, such as
// the one that makes the summary's rename last, then carries their data to the disk, and
// commit() finds little left to wait for.
class ReportFiles {
 public:
  // Writes the page, the month table, the tidy table and the qc table (made row by row
  // meanwhile) and the workbook of `report` to their temporary files. Throws RunError naming the
  // file that could not be written or made, out of memory too; no file of the report then appears.
  ReportFiles(const MonthReport& report, const ReportTexts& texts, const ReportPaths& paths,
              SystemCalls& calls = operating_system());

  // Syncs each file and renames it into place, the page first and the workbook last, then syncs
  // their folder once: also after a failure, since the files renamed before it stay. Throws
  // RunError naming the file that could not be put in place.
  void commit();

 private:
  SystemCalls& calls_;
  std::string page_path_;
  SummaryWriter page_;
  SummaryWriter month_table_;
  SummaryWriter tidy_table_;
  SummaryWriter qc_table_;
  SummaryWriter workbook_;
};

}  // namespace tavrolin
