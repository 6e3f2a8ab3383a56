#include "run/run.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "base/calendar.hpp"
#include "base/large_blocks.hpp"
#include "base/path.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "config/run_config.hpp"
#include "export/export_file.hpp"
#include "export/station_table.hpp"
#include "extremes/day_walk.hpp"
#include "history/records.hpp"
#include "report/month_report.hpp"
#include "report/quality.hpp"
#include "report/report_files.hpp"
#include "run/folder_choice.hpp"
#include "run/history_runs.hpp"
#include "run/month_pipeline.hpp"
#include "run/options.hpp"
#include "run/store_runs.hpp"
#include "summary/summary_table.hpp"
#include "summary/summary_writer.hpp"

namespace tavrolin {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";

// The French report of an export file that did not open, and the key wait. A line on stderr names
// the file and the system's error too, for a run whose console nobody reads (under cron).
int report_open_failure(const ReferencePeriod& period, const MonthVerdict& opening,
                        Console& console) {
  tell_open_failure(period, opening, console.err());
  std::ostream& out = console.out();
  out << '\n';
  if (opening.opened.status == OpenStatus::NotFound) {
    out << "Fichier " << opening.file << " introuvable.\n";
  } else {
    out << "Erreur de lecture du fichier : " << opening.file << '\n';
  }
  out << '\n' << "Fin du traitement. Tapez une touche.\n";
  out.flush();
  // A run started by a scheduler or a pipe must never hang on a key that nobody can press.
  if (console.in_is_terminal()) console.wait_key();
  return kExitOpenFailure;
}

// What a run of a month tells under --verbose.
struct Written {
  int status = kExitSuccess;
  int days = 0;
  std::size_t stations = 0;
  std::optional<ReportPaths> report;   // the report's files, when written
  bool kept = false;                   // the summary in place holds more days: nothing written
  std::size_t readings_to_check = 0;   // with the report
  std::vector<std::string> unmatched;  // the operator's entries that matched no reading
};

// "day 1", "days 1-N".
std::string days_text(long days) {
  return days == 1 ? "day 1" : "days 1-" + std::to_string(days);
}

// The line that tells where the input ran out, and what became of the summary: written with the
// days before, or kept when the one in place holds more (`days_kept`).
void report_incomplete(const ReferencePeriod& period, const MonthVerdict& verdict,
                       std::optional<long> days_kept, Console& console) {
  std::ostream& err = console.err();
  tell_where_input_ran_out(period, verdict, err);
  if (!days_kept) {
    err << "; the summary holds the days before it only\n";
    return;
  }
  err << '\n'
      << period.NomFichEcrit << ": kept, it holds " << days_text(*days_kept) << " and this run ";
  if (verdict.days == 0) {
    err << "none\n";
  } else {
    err << "only " << (verdict.days == 1 ? "day 1" : "1-" + std::to_string(verdict.days)) << '\n';
  }
}

bool is_complete(const MonthVerdict& verdict) {
  return verdict.end == MonthEnd::Complete;
}

// The days of the summary in place when this run must leave it there: an incomplete run never
// replaces one that holds more days.
std::optional<long> fuller_summary_in_place(const ReferencePeriod& period,
                                            const MonthVerdict& verdict, SystemCalls& calls) {
  if (is_complete(verdict)) return std::nullopt;
  const long in_place = summary_days_in_place(period.NomFichEcrit, calls);
  if (in_place <= verdict.days) return std::nullopt;
  return in_place;
}

// The month's report told how its walk ended.
void mark_ending(MonthReport& month, const MonthVerdict& verdict) {
  month.complete = is_complete(verdict);
  month.ended_early = verdict.ran_out;
}

// The report's texts, with the station's averages of the month over the earlier years and the
// records the book in place says the month set, made on a thread of their own: syncing the summary
// meanwhile mostly waits for the disk, and when the budget has a thread free the two go on side by
// side. Otherwise made on the caller's thread when they are waited for.
void make_report_texts_aside(std::optional<WorkAside<ReportTexts>>& texts, MonthReport& month,
                             const MonthVerdict& verdict, const ReferencePeriod& period,
                             const ReportPaths& paths, const RunConfig& config,
                             const RunStore* store, SystemCalls& calls, ThreadBudget& budget) {
  mark_ending(month, verdict);
  // On the caller's thread, so that its calls come in the same order on every run.
  month.records = records_of_month(period.BasePath + std::string(kRecordsTable),
                                   {month.year, month.month}, calls);
  texts.emplace(budget, [&month, &period, &paths, &config, store, &calls, &budget, verdict] {
    // The flags it settles are the page's first.
    naming_out_of_memory(paths.page, [&] { settle_month(month, period, verdict, calls, budget); });
    month.averages = earlier_years_averages(month, period.BasePath, config, store, calls, budget);
    return report_texts(month, paths);
  });
}

// Writes the report once the summary is renamed into place, then syncs their folder: that one
// sync makes the summary's rename last and, the report's files written by then, carries their data
// along. A failure of the report, or of that sync, is told and ends the run with 1, the summary
// staying as written.
int write_month_report(const MonthReport& month, WorkAside<ReportTexts>& texts,
                       const std::string& summary_path, const ReportPaths& paths, Console& console,
                       SystemCalls& calls) {
  try {
    std::optional<ReportFiles> files;
    try {
      files.emplace(month, texts.get(), paths, calls);
    } catch (...) {
      // The report's failure is the one that goes on; the sync's, if any, is told before it.
      try {
        sync_folder_of(summary_path, calls);
      } catch (const RunError& error) {
        console.err() << error.diagnostic() << '\n';
      }
      throw;
    }
    sync_folder_of(summary_path, calls);
    files->commit();
  } catch (const RunError& error) {
    console.err() << error.diagnostic() << '\n';
    return kExitFailure;
  }
  return kExitSuccess;
}

// Keeps the month in the run's store, once its files are in place, with the figures its month
// table shows and the lines the history's runs tell of it.
// `settled`: the report's texts were made, which settled the checks; otherwise they are settled
// here as for the report, the readings flagged as errors left out of the days stored.
int keep_in_store(const RunStore& store, const MonthPipeline& pipeline, MonthReport& month,
                  bool settled, const MonthVerdict& verdict,
                  std::span<const ExportIdentity> exports, int status, Console& console,
                  SystemCalls& calls, ThreadBudget& budget) {
  if (!settled) {
    mark_ending(month, verdict);
    settle_month(month, pipeline.period(), verdict, calls, budget);
  }
  const std::vector<StationFigures> figures = month_figures(month.stations, month.days);
  const std::string lines = walk_end_lines(pipeline, verdict);
  return keep_month(store,
                    {{month.year, month.month}, verdict, &month, figures, exports, lines, {}},
                    status, console);
}

Written summarise(MonthPipeline& pipeline, bool with_report, const RunStore* store,
                  const RunConfig& config, Console& console, SystemCalls& calls,
                  ThreadBudget& budget) {
  const ReferencePeriod& period = pipeline.period();
  SummaryWriter writer(period.NomFichEcrit, calls);
  SummaryTable table(pipeline.stations());
  const StationTable& stations = table.stations();
  std::optional<MonthReport> month;
  if (with_report || store != nullptr) {
    month = month_report_frame(period, stations, config, check_threads_that_pay(budget));
  }
  std::vector<ExportIdentity> exports;
  if (store != nullptr) {
    const std::array paths = {period.NomFichLectPrec, period.NomFichLect, period.NomFichLectSuiv};
    exports = identities_at(paths, calls);
  }
  const MonthVerdict verdict =
      pipeline.walk(stations,
                    [&](std::string_view DateCour, std::span<const DayJSet> day) {
                      table.add_day(DateCour, day);
                      if (month)
                        month->days.push_back(report_day_of(DateCour, day, stations.kinds));
                    },
                    {month.has_value(), kAsManyAsPay, month ? &*month->checks : nullptr});
  if (month) month->site = site_of(pipeline, config);
  if (const std::optional<long> kept = fuller_summary_in_place(period, verdict, calls)) {
    // Its report, if any, stays too: the page and tables of a run of fewer days would not match it.
    pipeline.tell_cut_short(console.err());
    report_incomplete(period, verdict, kept, console);
    Written written{
        kExitIncomplete, verdict.days, stations.nbstations(), std::nullopt, true, 0, {}};
    if (store != nullptr) {
      written.status = keep_in_store(*store, pipeline, *month, false, verdict, exports,
                                     written.status, console, calls, budget);
    }
    return written;
  }
  naming_out_of_memory(period.NomFichEcrit, [&] { table.write_to(writer); });
  const ReportPaths paths = report_paths_beside(period.NomFichEcrit);
  // Waited for, even when the summary fails, before `month` goes.
  std::optional<WorkAside<ReportTexts>> texts;
  if (with_report) {
    make_report_texts_aside(texts, *month, verdict, period, paths, config, store, calls, budget);
  }
  // With a report the folder is synced once the report's files are written too.
  writer.commit(with_report ? SummaryWriter::FolderSync::Later : SummaryWriter::FolderSync::Now);
  Written written{
      kExitSuccess, period.NbJourLect, stations.nbstations(), std::nullopt, false, 0, {}};
  pipeline.tell_cut_short(console.err());
  if (!is_complete(verdict)) {
    report_incomplete(period, verdict, std::nullopt, console);
    written = {kExitIncomplete, verdict.days, stations.nbstations(), std::nullopt, false, 0, {}};
  }
  if (with_report) {
    if (write_month_report(*month, *texts, period.NomFichEcrit, paths, console, calls) !=
        kExitSuccess) {
      written.status = kExitFailure;
    } else {
      written.report = paths;
      written.readings_to_check = readings_to_check(*month);
      written.unmatched = month->checks->unmatched_entries();
    }
  }
  if (store != nullptr) {
    written.status = keep_in_store(*store, pipeline, *month, with_report, verdict, exports,
                                   written.status, console, calls, budget);
  }
  return written;
}

// Text asked for on standard output that did not reach it is a failure of its own: a full disk
// under `--help > file` must not look like success.
bool output_reached(Console& console) {
  std::ostream& out = console.out();
  out.flush();
  if (out) return true;
  console.err() << "tavrolin: write error on standard output\n";
  return false;
}

void report_written(const std::string& path, const Written& written, Console& console) {
  std::ostream& out = console.out();
  out << "wrote " << path << ": ";
  if (written.days == 0) {
    // Before 09:00 on the 1st, or on the 2nd, no day is over yet; an incomplete run may have
    // closed none.
    out << (written.status == kExitSuccess ? "no day to summarise yet" : "no day complete");
  } else {
    out << days_text(written.days);
  }
  out << ", " << written.stations << (written.stations == 1 ? " station" : " stations") << '\n';
  if (written.report) {
    out << "wrote " << written.report->page << ", " << written.report->month_table << ", "
        << written.report->tidy_table << ", " << written.report->qc_table << ", "
        << written.report->workbook << '\n';
    const std::size_t count = written.readings_to_check;
    out << (count == 0 ? "no" : std::to_string(count)) << (count == 1 ? " reading" : " readings")
        << " to check: see " << base_name_of(written.report->qc_table) << '\n';
    for (const std::string& entry : written.unmatched) out << entry << " matched no reading\n";
  }
}

// 0 when `path` is a folder, else why it is not.
int folder_error(const std::string& path, SystemCalls& calls) {
  struct stat status {};
  if (retry_interrupted([&] { return calls.stat(path.c_str(), &status); }) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

// A --dir or TAVROLIN_DIR that is not a folder ends the run before anything is read or written;
// the variable is named, since nothing on the command line shows where the folder came from.
void require_folder(const FolderChoice& choice, SystemCalls& calls) {
  if (const int error = folder_error(choice.folder, calls); error != 0) {
    const bool from_variable = choice.source == FolderSource::DirVariable;
    throw std::system_error(error, std::generic_category(),
                            from_variable ? "TAVROLIN_DIR: " + choice.folder : choice.folder);
  }
}

// The options of the command line; a word that is no option but names a folder was most likely
// meant for --dir.
Options options_of(const std::vector<std::string>& arguments, SystemCalls& calls) {
  try {
    return parse_options(arguments);
  } catch (const ExtraOperand& extra) {
    if (folder_error(extra.word(), calls) != 0) throw;
    throw UsageError(std::string(extra.what()) + ": did you mean --dir " + extra.word() + "?");
  }
}

FolderChoice folder_of_run(const Options& options, const RunInputs& inputs) {
  return choose_folder(options.dir, inputs.dir_variable, inputs.executable_path,
                       inputs.working_directory);
}

// The reference period of a run at `clock`, in the folder of the run.
ReferencePeriod period_at(const LocalClock& clock, const Options& options,
                          const RunInputs& inputs) {
  return make_reference_period_in(clock, folder_of_run(options, inputs).folder);
}

int summarise_month(const ReferencePeriod& period, const Options& options, const RunConfig& config,
                    const RunInputs& inputs, Console& console, SystemCalls& calls,
                    ThreadBudget& budget) {
  MonthPipeline pipeline(period, calls, budget);
  if (const MonthVerdict opening = pipeline.opening(false); opening.end == MonthEnd::NotOpened) {
    return report_open_failure(period, opening, console);
  }
  const std::optional<RunStore> store = run_store(options, config, inputs, period.BasePath);
  const Written written = summarise(pipeline, options.report, store ? &*store : nullptr, config,
                                    console, calls, budget);
  if (options.verbose && !written.kept) {
    report_written(period.NomFichEcrit, written, console);
    // The summary is in place whatever happens to this line: the status keeps saying so.
    output_reached(console);
  }
  return written.status;
}

// --catch-up: the month before the reference month, summarised whole as --month would, unless its
// summary already holds every day of it.
int catch_up_month_before(const ReferencePeriod& reference, const Options& options,
                          const RunConfig& config, const RunInputs& inputs, Console& console,
                          SystemCalls& calls, ThreadBudget& budget) {
  const ReferencePeriod before =
      period_at(whole_month_clock(reference.AnPrec, reference.MoisPrec), options, inputs);
  if (summary_days_in_place(before.NomFichEcrit, calls) >= before.NbJourMoisPrec) {
    return kExitSuccess;
  }
  return summarise_month(before, options, config, inputs, console, calls, budget);
}

// The worse of two months' statuses: an abnormal end, then an export that did not open, then an
// incomplete summary, then success.
int worse_status(int first, int second) {
  for (const int status : {kExitFailure, kExitOpenFailure, kExitIncomplete}) {
    if (first == status || second == status) return status;
  }
  return kExitSuccess;
}

// Runs `step`, turning what ends it into its diagnostic and status: the one place where a failure
// ends a run, or, with --catch-up, the run of one month, the other month going on.
template <typename Step>
int status_of(Console& console, const Step& step) {
  try {
    return step();
  } catch (const UsageError& error) {
    console.err() << "tavrolin: " << error.what() << '\n'
                  << "Try 'tavrolin --help' for more information.\n";
    return kExitUsage;
  } catch (const ConfigError& error) {
    console.err() << error.what() << '\n';
    return kExitUsage;
  } catch (const RunError& error) {
    console.err() << error.diagnostic() << '\n';
  } catch (const std::exception& error) {
    console.err() << "tavrolin: " << error.what() << '\n';
  }
  return kExitFailure;
}

int run_months(const RunInputs& inputs, Console& console, SystemCalls& calls,
               ThreadBudget& budget) {
  const Options options = options_of(inputs.arguments, calls);
  if (options.help || options.version) {
    console.out() << (options.help ? help_text() : version_text());
    return output_reached(console) ? kExitSuccess : kExitFailure;
  }
  // Read once, before anything is written, for every month the run walks.
  const RunConfig config = options.config ? read_config(*options.config, calls) : RunConfig{};
  const FolderChoice folder = folder_of_run(options, inputs);
  if (folder.named()) require_folder(folder, calls);
  if (options.year || options.records) {
    return run_history(options, config, inputs, console, calls, budget);
  }
  const LocalClock clock =
      options.month ? whole_month_clock(options.month->year, options.month->month) : inputs.clock;
  const ReferencePeriod period = period_at(clock, options, inputs);
  // Only the bare run clears the console: a command typed with options stays in view above what
  // the run tells.
  if (inputs.arguments.empty() && console.out_is_terminal()) {
    console.out() << kClearScreen << std::flush;
  }
  if (options.verbose) tell_folder_choice(folder, console.out());

  int status = kExitSuccess;
  if (options.catch_up) {
    status = status_of(console, [&] {
      return catch_up_month_before(period, options, config, inputs, console, calls, budget);
    });
  }
  return worse_status(status, status_of(console, [&] {
                        return summarise_month(period, options, config, inputs, console, calls,
                                               budget);
                      }));
}

}  // namespace

int run(const RunInputs& inputs, Console& console, SystemCalls& calls) {
  map_large_blocks_apart();
  // Made once for the run: every part that starts threads takes them from it.
  std::optional<ThreadBudget> own_budget;
  ThreadBudget& budget =
      inputs.budget != nullptr ? *inputs.budget : own_budget.emplace(usable_processors());
  return status_of(console, [&] { return run_months(inputs, console, calls, budget); });
}

}  // namespace tavrolin
