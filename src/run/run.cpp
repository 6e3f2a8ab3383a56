#include "run/run.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <future>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "base/calendar.hpp"
#include "base/path.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "export/export_file.hpp"
#include "export/station_table.hpp"
#include "extremes/day_walk.hpp"
#include "report/month_report.hpp"
#include "report/quality.hpp"
#include "report/report_files.hpp"
#include "run/options.hpp"
#include "summary/summary_table.hpp"
#include "summary/summary_writer.hpp"

namespace tavrolin {

namespace {

// The size of the file at `path`, 0 when it cannot be known: the export is then read on the walk's
// own thread.
std::size_t file_size(const std::string& path, SystemCalls& calls) {
  struct stat status {};
  if (retry_interrupted([&] { return calls.stat(path.c_str(), &status); }) != 0 ||
      status.st_size < 0) {
    return 0;
  }
  return static_cast<std::size_t>(status.st_size);
}

constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";

std::string day_text(const ReferencePeriod& period, int day) {
  return date_text(day, period.MoisRef, period.AnRef);
}

// The French report of an export file that did not open, and the key wait.
int report_open_failure(const std::string& path, const OpenResult& open_result, Console& console) {
  std::ostream& out = console.out();
  out << '\n';
  if (open_result.status == OpenStatus::NotFound) {
    out << "Fichier " << path << " introuvable.\n";
  } else {
    out << "Erreur de lecture du fichier : " << path << '\n';
  }
  out << '\n' << "Fin du traitement. Tapez une touche.\n";
  out.flush();
  // A run started by a scheduler or a pipe must never hang on a key that nobody can press.
  if (console.in_is_terminal()) console.wait_key();
  return kExitOpenFailure;
}

// What a run that wrote the summary tells under --verbose.
struct Written {
  int status = kExitSuccess;
  int days = 0;
  std::size_t stations = 0;
  std::optional<ReportPaths> report;  // the report's files, when written
  std::size_t readings_to_check = 0;  // with the report
};

// The line that tells where the input ran out. When the last day of the month needed the
// next-month export and that file exists but did not open, it is the one to blame.
void report_incomplete(const ReferencePeriod& period, const WalkResult& walk,
                       const OpenResult& next_open, Console& console) {
  const std::string missing_day = day_text(period, walk.days_closed + 1);
  const bool whole_month = period.NbJourLect == period.NbJourMoisPrec;
  if (walk.lacked_next && whole_month && next_open.status == OpenStatus::Other) {
    console.err() << period.NomFichLectSuiv
                  << ": cannot be read: " << std::generic_category().message(next_open.error)
                  << "; day " << missing_day
                  << " is not complete without it; the summary holds the days before it only\n";
    return;
  }
  console.err() << walk.ended_early << ": the records end before day " << missing_day
                << " is complete; the summary holds the days before it only\n";
}

// The last line of an export that was left out as a record cut short, one line each.
void report_cut_short(std::initializer_list<const ExportFile*> files, Console& console) {
  for (const ExportFile* file : files) {
    if (file->cut_short_line() == 0) continue;
    console.err() << file->path() << ':' << file->cut_short_line()
                  << ": the last line has no line end and fewer cells than the record before it: "
                     "left out as a record cut short\n";
  }
}

// The report's frame: the reference month and its stations; the walk adds the days.
MonthReport month_report_of(const ReferencePeriod& period, const StationTable& stations) {
  MonthReport month;
  month.year = period.AnRef;
  month.month = period.MoisRef;
  month.days_in_month = period.NbJourMoisPrec;
  month.stations = stations;
  month.checks.emplace(stations, std::vector<QcLimits>(stations.nbstations(), kDefaultLimits),
                       QcSwitches{});
  return month;
}

// The report's texts, made on a thread of their own: syncing the summary meanwhile mostly waits
// for the disk, and on more than one processor the two go on side by side. Made on the caller's
// thread when no thread can be had.
std::future<ReportTexts> report_texts_made_aside(MonthReport& month, const WalkResult& walk) {
  month.complete = walk.complete;
  month.ended_early = walk.ended_early;
  return std::async(std::launch::async | std::launch::deferred, [&month] {
    settle_checks(month);
    return report_texts(month);
  });
}

// Writes the report once the summary is renamed into place, then syncs their folder: that one
// sync makes the summary's rename last and, the report's files written by then, carries their data
// along. A failure of the report is told and ends the run with 1, the summary staying as written.
int write_month_report(const MonthReport& month, std::future<ReportTexts>& texts,
                       const std::string& summary_path, const ReportPaths& paths, Console& console,
                       SystemCalls& calls) {
  try {
    std::optional<ReportFiles> files;
    try {
      files.emplace(month, texts.get(), paths, calls);
    } catch (...) {
      sync_folder_of(summary_path, calls);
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

Written summarise(const ReferencePeriod& period, ExportFile& previous, ExportFile& reference,
                  ExportFile& next, bool with_report, Console& console, SystemCalls& calls) {
  SummaryWriter writer(period.NomFichEcrit, calls);
  SummaryTable table(read_station_line(previous));
  const StationTable& stations = table.stations();
  std::optional<MonthReport> month;
  if (with_report) month = month_report_of(period, stations);
  const WalkResult walk = walk_days(
      stations,
      {previous,
       reference,
       next.is_open() ? &next : nullptr,
       {read_ahead_workers(file_size(period.NomFichLect, calls))},
       {read_ahead_workers(file_size(period.NomFichLectPrec, calls))}},
      {period.AnRef, period.MoisRef}, period.NbJourLect,
      [&](std::string_view DateCour, std::span<const DayJSet> day) {
        table.add_day(DateCour, day);
        if (month) month->days.push_back(report_day_of(DateCour, day));
      },
      with_report, month ? &*month->checks : nullptr);
  for (const std::string& line : table.output_lines()) writer.write_line(line);
  // Waited for, even when the summary fails, before `month` goes.
  std::future<ReportTexts> texts;
  if (month) texts = report_texts_made_aside(*month, walk);
  // With a report the folder is synced once the report's files are written too.
  writer.commit(month ? SummaryWriter::FolderSync::Later : SummaryWriter::FolderSync::Now);
  Written written{kExitSuccess, period.NbJourLect, stations.nbstations(), std::nullopt};
  report_cut_short({&previous, &reference, &next}, console);
  if (!walk.complete) {
    report_incomplete(period, walk, next.open_result(), console);
    written = {kExitIncomplete, walk.days_closed, stations.nbstations(), std::nullopt};
  }
  if (month) {
    const ReportPaths paths = report_paths_beside(period.NomFichEcrit);
    if (write_month_report(*month, texts, period.NomFichEcrit, paths, console, calls) !=
        kExitSuccess) {
      written.status = kExitFailure;
    } else {
      written.report = paths;
      written.readings_to_check = month->checks->findings().size();
    }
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
  } else if (written.days == 1) {
    out << "day 1";
  } else {
    out << "days 1-" << written.days;
  }
  out << ", " << written.stations << (written.stations == 1 ? " station" : " stations") << '\n';
  if (written.report) {
    out << "wrote " << written.report->page << ", " << written.report->month_table << ", "
        << written.report->tidy_table << ", " << written.report->qc_table << ", "
        << written.report->workbook << '\n';
    const std::size_t count = written.readings_to_check;
    out << (count == 0 ? "no" : std::to_string(count)) << (count == 1 ? " reading" : " readings")
        << " to check: see " << base_name_of(written.report->qc_table) << '\n';
  }
}

// A --dir that is not a folder ends the run before anything is read or written.
void require_folder(const std::string& folder, SystemCalls& calls) {
  struct stat status {};
  if (retry_interrupted([&] { return calls.stat(folder.c_str(), &status); }) != 0) {
    const int error = errno;
    throw std::system_error(error, std::generic_category(), folder);
  }
  if (!S_ISDIR(status.st_mode)) {
    throw std::system_error(ENOTDIR, std::generic_category(), folder);
  }
}

ReferencePeriod period_of(const Options& options, const RunInputs& inputs, SystemCalls& calls) {
  const LocalClock clock =
      options.month ? whole_month_clock(options.month->year, options.month->month) : inputs.clock;
  if (!options.dir) return make_reference_period(clock, inputs.executable_path);
  require_folder(*options.dir, calls);
  return make_reference_period_in(clock, *options.dir);
}

int summarise_month(const Options& options, const RunInputs& inputs, Console& console,
                    SystemCalls& calls) {
  const ReferencePeriod period = period_of(options, inputs, calls);
  if (console.out_is_terminal()) console.out() << kClearScreen << std::flush;

  ExportFile previous(period.NomFichLectPrec, calls);
  ExportFile reference(period.NomFichLect, calls);
  ExportFile next(period.NomFichLectSuiv, calls);
  if (previous.open_result().status != OpenStatus::Found) {
    return report_open_failure(period.NomFichLectPrec, previous.open_result(), console);
  }
  if (reference.open_result().status != OpenStatus::Found) {
    return report_open_failure(period.NomFichLect, reference.open_result(), console);
  }

  const Written written =
      summarise(period, previous, reference, next, options.report, console, calls);
  if (options.verbose) {
    report_written(period.NomFichEcrit, written, console);
    // The summary is in place whatever happens to this line: the status keeps saying so.
    output_reached(console);
  }
  return written.status;
}

}  // namespace

int run(const RunInputs& inputs, Console& console, SystemCalls& calls) {
  try {
    const Options options = parse_options(inputs.arguments);
    if (options.help || options.version) {
      console.out() << (options.help ? help_text() : version_text());
      return output_reached(console) ? kExitSuccess : kExitFailure;
    }
    return summarise_month(options, inputs, console, calls);
  } catch (const UsageError& error) {
    console.err() << "tavrolin: " << error.what() << '\n'
                  << "Try 'tavrolin --help' for more information.\n";
    return kExitUsage;
  } catch (const RunError& error) {
    console.err() << error.diagnostic() << '\n';
  } catch (const std::exception& error) {
    console.err() << "tavrolin: " << error.what() << '\n';
  }
  return kExitFailure;
}

}  // namespace tavrolin
