#pragma once

// Writing the report's three files beside the summary, each as the summary is written: through
// a temporary file, synced, then renamed into place.

#include <string>
#include <vector>

#include "base/system_calls.hpp"
#include "report/month_report.hpp"

namespace tavrolin {

struct ReportPaths {
  std::string page;         // Tavrolin_<year>-<MM>.html
  std::string month_table;  // Tavrolin_<year>-<MM>.month.csv
  std::string tidy_table;   // Tavrolin_<year>-<MM>.tidy.csv
};

// The report's files beside the summary "<folder>/Tavrolin_<year>-<MM>.csv".
ReportPaths report_paths_beside(const std::string& summary_path);

// The report's three files as they are written: the page, and the lines of the month table and
// of the tidy table without their CR LF.
struct ReportTexts {
  std::string page;
  std::vector<std::string> month_table;
  std::vector<std::string> tidy_table;
};

// Works out the month's figures and makes the three files' texts. Touches no file.
ReportTexts report_texts(const MonthReport& report);

// Writes the page, the month table and the tidy table, in that order. Throws RunError naming
// the file that could not be written; the files written before it stay in place.
void write_report(const ReportTexts& texts, const ReportPaths& paths,
                  SystemCalls& calls = operating_system());

}  // namespace tavrolin
