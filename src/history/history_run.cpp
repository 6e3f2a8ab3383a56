#include "history/history_run.hpp"

#include <algorithm>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/run_error.hpp"
#include "export/export_file.hpp"
#include "history/records.hpp"
#include "history/station_averages.hpp"
#include "history/year_report.hpp"
#include "report/month_report.hpp"
#include "summary/summary_writer.hpp"

namespace tavrolin {

namespace {

// MonthEnd is declared from best to worst, so the larger value is the worse: Complete and
// EndedEarly give EndedEarly.
MonthEnd worse(MonthEnd a, MonthEnd b) {
  return std::max(a, b);
}

// A month one of whose exports is there but could not be read: a table made without it is a
// lesser one.
bool not_read(const MonthVerdict& verdict) {
  return verdict.end == MonthEnd::NotOpened || verdict.end == MonthEnd::BadExport ||
         (verdict.end == MonthEnd::NextLacking && verdict.opened.status == OpenStatus::Other);
}

// The months that could not be read: those the run judges, and those it reads only for the
// station's averages.
struct Unread {
  std::vector<YearMonth> judged;
  bool aside = false;
};

// Runs the inputs' months, then hands each to `use`. The months that `judged` takes tell their
// lines and give the run its worst end; the others, read for the station's averages alone, only
// when they could not be read: a month whose records end early says nothing of the year. `site`
// becomes the site of the latest month that names one, its export's site line or else the
// configuration's, as its own page is titled.
MonthEnd run_months(const HistoryInputs& inputs, const std::function<bool(YearMonth)>& judged,
                    Unread& unread, std::string& site,
                    const std::function<void(ComputedMonth&)>& use) {
  MonthEnd worst = MonthEnd::Complete;
  std::size_t done = 0;
  compute_months(inputs.months, inputs.budget.take_in_place_of_caller(inputs.workers),
                 inputs.source, [&](ComputedMonth& month) {
                   if (inputs.keep) inputs.keep(month);
                   const bool failed = not_read(month.verdict);
                   if (judged(month.month) || failed) {
                     inputs.err << month.diagnostics;
                     worst = worse(worst, month.verdict.end);
                   }
                   if (failed && judged(month.month)) unread.judged.push_back(month.month);
                   if (failed && !judged(month.month)) unread.aside = true;
                   if (month.report && !month.report->site.empty()) site = month.report->site;
                   use(month);
                   inputs.progress(++done, inputs.months.size(), month.month);
                 });
  return worst;
}

// What the table in place at `path` holds of the months this run could not read: the first of
// the months judged that it holds (a row whose `column` begins with the month's "yyyy-mm"), or
// any row at all when a month read for the averages alone was not read, since the page in place
// may owe it an average. Empty when it holds none of them or there is no table in place.
std::string held_in_place(const std::string& path, std::string_view column, const Unread& unread,
                          SystemCalls& calls) {
  if (unread.judged.empty() && !unread.aside) return {};
  ExportFile table(path, calls);
  if (table.open_result().status == OpenStatus::NotFound) return {};
  if (!table.is_open()) {
    throw RunError("cannot read it: " + std::generic_category().message(table.open_result().error),
                   path);
  }
  const std::optional<std::string_view> header = table.read_line();
  if (!header) return {};
  const std::vector<std::string> names = csv_fields(*header);
  const auto found = std::ranges::find(names, column);
  const auto index = static_cast<std::size_t>(found - names.begin());
  while (const std::optional<std::string_view> line = table.read_line()) {
    if (unread.aside) return "an average of a month";
    const std::vector<std::string> fields = csv_fields(*line);
    if (index >= fields.size()) continue;
    for (const YearMonth month : unread.judged) {
      std::string text = month_text(month.year, month.month);
      if (fields[index].starts_with(text)) return text;
    }
  }
  return {};
}

// True when the table in place holds a month that this run could not read: the run then leaves
// it and its page in place, and says so.
bool keeps_table_in_place(const HistoryInputs& inputs, const std::string& path,
                          std::string_view column, const Unread& unread) {
  const std::string held = held_in_place(path, column, unread, inputs.calls);
  if (held.empty()) return false;
  inputs.err << path << ": kept, it holds " << held << ", which this run could not read\n";
  return true;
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
  Unread unread;
  const auto of_the_year = [&](YearMonth month) {
    return month.year == year && month.month <= last_month;
  };
  std::string site = inputs.site;
  outcome.worst = run_months(inputs, of_the_year, unread, site, [&](ComputedMonth& month) {
    averages.add(month);
    if (!of_the_year(month.month)) return;
    const auto m = static_cast<std::size_t>(month.month.month - 1);
    state.found[m] = true;
    state.verdicts[m] = month.verdict;
    figures.add(month);
    naming_out_of_memory(table_path, [&] {
      for_each_month_line(month, [&](const std::string& line) { table.write_line(line); });
    });
  });
  if (keeps_table_in_place(inputs, table_path, "month", unread)) return outcome;
  const std::vector<StationFigures> year_figures = figures.figures();
  naming_out_of_memory(table_path, [&] {
    for_each_year_line(figures, year_figures,
                       [&](const std::string& line) { table.write_line(line); });
  });
  SummaryWriter page(page_path, inputs.calls, "the year's page");
  const std::vector<FolderPage> pages = with_page(pages_in(inputs.folder, inputs.calls), page_path);
  const SiteHeading heading{site, links_of_year(pages, year)};
  page.write_text(naming_out_of_memory(
      page_path, [&] { return year_page(figures, year_figures, state, averages, heading); }));
  PagesIndex index(inputs.folder, pages, site, inputs.calls);
  table.commit(SummaryWriter::FolderSync::Later);
  page.commit(SummaryWriter::FolderSync::Later);
  index.file().commit(SummaryWriter::FolderSync::Later);
  sync_folder_of(page_path, inputs.calls);
  outcome.written = {table_path, page_path};
  return outcome;
}

HistoryOutcome write_records(const HistoryInputs& inputs) {
  Records records;
  HistoryOutcome outcome;
  Unread unread;
  std::string site = inputs.site;
  outcome.worst = run_months(
      inputs, [](YearMonth) { return true; }, unread, site,
      [&](ComputedMonth& month) { records.add(month); });
  const std::string table_path = inputs.folder + std::string(kRecordsTable);
  const std::string page_path = inputs.folder + std::string(kRecordsPage);
  if (keeps_table_in_place(inputs, table_path, "date", unread)) return outcome;
  SummaryWriter table(table_path, inputs.calls, "the records table");
  naming_out_of_memory(table_path, [&] {
    for_each_records_line(records, [&](const std::string& line) { table.write_line(line); });
  });
  SummaryWriter page(page_path, inputs.calls, "the records page");
  const std::vector<FolderPage> pages = with_page(pages_in(inputs.folder, inputs.calls), page_path);
  const SiteHeading heading{site, links_of_records(pages)};
  page.write_text(naming_out_of_memory(page_path, [&] { return records_page(records, heading); }));
  PagesIndex index(inputs.folder, pages, site, inputs.calls);
  table.commit(SummaryWriter::FolderSync::Later);
  page.commit(SummaryWriter::FolderSync::Later);
  index.file().commit(SummaryWriter::FolderSync::Later);
  sync_folder_of(page_path, inputs.calls);
  outcome.written = {table_path, page_path};
  return outcome;
}

}  // namespace tavrolin
