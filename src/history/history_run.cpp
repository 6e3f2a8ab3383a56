/*
 * Folds each month, as it is handed on, into running figures and then writes one CSV table and one
 * HTML page from them. Both entry points go through the same runner, which also forwards
 * diagnostics, reports progress and keeps the worst ending. The year run writes its month lines
 * while months still arrive; the records run opens its files only once all months are in. In both,
 * the two files are fully written before the first is committed.
 */
#include "history/history_run.hpp"

#include <algorithm>
#include <ostream>

#include "history/records.hpp"
#include "history/station_averages.hpp"
#include "history/year_report.hpp"
#include "summary/summary_writer.hpp"

namespace tavrolin {

namespace {

// MonthEnd is declared from best to worst, so the larger value is the worse: Complete and
// EndedEarly give EndedEarly.
MonthEnd worse(MonthEnd a, MonthEnd b) {
  return std::max(a, b);
}

// Runs the inputs' months, telling each month's lines and progress, then hands it to `use`.
MonthEnd run_months(const HistoryInputs& inputs, const std::function<void(ComputedMonth&)>& use) {
  MonthEnd worst = MonthEnd::Complete;
  std::size_t done = 0;
  // The callback runs on the calling thread, one month at a time, so `worst`, `done` and whatever
  // `use` changes need no lock.
  compute_months(inputs.months, inputs.workers, inputs.source, [&](ComputedMonth& month) {
    inputs.err << month.diagnostics;
    worst = worse(worst, month.end);
    use(month);
    inputs.progress(++done, inputs.months.size(), month.month);
  });
  return worst;
}

}  // namespace

HistoryOutcome write_year(const HistoryInputs& inputs, int year, int last_month, bool in_progress) {
  const std::string stem = inputs.folder + "Tavrolin_" + std::to_string(year);
  const std::string table_path = stem + ".year.csv";
  const std::string page_path = stem + ".html";
  SummaryWriter table(table_path, inputs.calls, "the year table");
  table.write_line(csv_header(kYearColumns));
  YearFigures figures(year, last_month);
  StationAverages averages;
  YearState state;
  state.in_progress = in_progress;
  HistoryOutcome outcome;
  outcome.worst = run_months(inputs, [&](ComputedMonth& month) {
    averages.add(month);
    // The averages have already taken the month. With year 2024 and last month 5, March 2023 and
    // June 2024 both stop here and reach neither the table nor the year's figures.
    if (month.month.year != year || month.month.month > last_month) return;
    const auto m = static_cast<std::size_t>(month.month.month - 1);
    state.found[m] = true;
    state.ends[m] = month.end;
    figures.add(month);
    for_each_month_line(month, [&](const std::string& line) { table.write_line(line); });
  });
  const std::vector<StationFigures> year_figures = figures.figures();
  // The year lines need every month's figures, so they can only follow the month lines.
  for_each_year_line(figures, year_figures,
                     [&](const std::string& line) { table.write_line(line); });
  SummaryWriter page(page_path, inputs.calls, "the year's page");
  page.write_text(year_page(figures, year_figures, state, averages));
  table.commit(SummaryWriter::FolderSync::Later);
  page.commit(SummaryWriter::FolderSync::Later);
  // Both files lie in the same folder, so one sync after both commits serves the two.
  sync_folder_of(page_path, inputs.calls);
  outcome.written = {table_path, page_path};
  return outcome;
}

HistoryOutcome write_records(const HistoryInputs& inputs) {
  Records records;
  HistoryOutcome outcome;
  outcome.worst = run_months(inputs, [&](ComputedMonth& month) { records.add(month); });
  const std::string table_path = inputs.folder + "Tavrolin_records.csv";
  const std::string page_path = inputs.folder + "Tavrolin_records.html";
  SummaryWriter table(table_path, inputs.calls, "the records table");
  for_each_records_line(records, [&](const std::string& line) { table.write_line(line); });
  SummaryWriter page(page_path, inputs.calls, "the records page");
  page.write_text(records_page(records));
  table.commit(SummaryWriter::FolderSync::Later);
  page.commit(SummaryWriter::FolderSync::Later);
  sync_folder_of(page_path, inputs.calls);
  outcome.written = {table_path, page_path};
  return outcome;
}

}  // namespace tavrolin
