#include "run/history_runs.hpp"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/calendar.hpp"
#include "base/run_error.hpp"
#include "base/thread_budget.hpp"
#include "export/export_file.hpp"
#include "history/history_run.hpp"
#include "history/station_averages.hpp"
#include "history/stored_months.hpp"
#include "report/site_pages.hpp"
#include "run/file_names.hpp"
#include "run/month_pipeline.hpp"
#include "run/reference_period.hpp"
#include "run/store_runs.hpp"

namespace tavrolin {

namespace {

bool operator<(YearMonth a, YearMonth b) {
  return a.year != b.year ? a.year < b.year : a.month < b.month;
}

// std::set's default std::less would look for operator< from namespace std and miss the one in
// this unnamed namespace, so the set is given its order explicitly.
struct MonthOrder {
  bool operator()(YearMonth a, YearMonth b) const { return a < b; }
};
using MonthSet = std::set<YearMonth, MonthOrder>;

// The months whose export is in the folder.
MonthSet months_with_exports(const std::string& folder, SystemCalls& calls) {
  DIR* const entries = retry_interrupted([&] { return calls.opendir(folder.c_str()); });
  if (entries == nullptr) {
    // Copied at once, before building the exception can change errno.
    const int error = errno;
    throw std::system_error(error, std::generic_category(), folder);
  }
  MonthSet months;
  // readdir returns null both at the end of the folder and on failure; errno, cleared beforehand,
  // tells the two apart.
  errno = 0;
  while (const dirent* entry = retry_interrupted([&] { return calls.readdir(entries); })) {
    if (const std::optional<YearMonth> month = export_month(entry->d_name)) months.insert(*month);
  }
  // Saved before closedir, which may set errno itself.
  const int error = errno;
  calls.closedir(entries);
  if (error != 0) throw std::system_error(error, std::generic_category(), folder);
  return months;
}

// A month is over once a run at its end would summarise it whole.
bool is_over(YearMonth month, const LocalClock& clock) {
  // The comparison goes down to the hour, and the hour of the end itself already counts as over.
  const LocalClock end = whole_month_clock(month.year, month.month);
  return std::make_tuple(clock.year, clock.month, clock.day, clock.hour) >=
         std::make_tuple(end.year, end.month, end.day, end.hour);
}

int status_of(MonthEnd worst) {
  switch (worst) {
    case MonthEnd::NotOpened:
    case MonthEnd::BadExport:
      return kExitFailure;
    case MonthEnd::CutShort:
    case MonthEnd::NextLacking:
      return kExitIncomplete;
    case MonthEnd::Complete:
    case MonthEnd::WithoutPrevious:
      return kExitSuccess;
  }
  return kExitFailure;
}

// On a terminal, one line made anew after each month: "3 of 14 months, 2024-02".
Progress progress_on(Console& console) {
  // With the error stream redirected, the callback does nothing, so a log gets no carriage returns
  // and the caller needs no test of its own.
  if (!console.err_is_terminal()) return [](std::size_t, std::size_t, YearMonth) {};
  return [&console](std::size_t done, std::size_t total, YearMonth month) {
    // The carriage return goes back to the start of the line, and the closing escape sequence
    // erases what a longer text before it left behind.
    console.err() << "\rtavrolin: " << done << " of " << total << " months, "
                  << month_text(month.year, month.month) << "\x1b[K";
    // Only the last month ends the line, so that what is printed next starts on a fresh one.
    if (done == total) console.err() << '\n';
    console.err().flush();
  };
}

// What a run of many months reads of each month's checks.
using ChecksReadOf = std::function<ChecksRead(YearMonth)>;

ReferencePeriod whole_month_in(const std::string& folder, YearMonth month) {
  return make_reference_period_in(whole_month_clock(month.year, month.month), folder);
}

// The exports of `months` in `folder`, each to be opened once for every month that reads it.
void expect_exports(SharedExports& shared, const std::string& folder,
                    std::span<const YearMonth> months) {
  for (const YearMonth month : months) {
    const ReferencePeriod period = whole_month_in(folder, month);
    for (const std::string* path :
         {&period.NomFichLectPrec, &period.NomFichLect, &period.NomFichLectSuiv}) {
      shared.expect(*path);
    }
  }
}

// Each month as a run of it whole in `folder` computes it, with the threads `threads` holds when
// the month is computed, those `budget` has free, its checks running the tests whose findings
// `read` says are read, its exports taken from `shared`.
MonthSource whole_months_in(const std::string& folder, const RunConfig& config,
                            const MonthThreads& threads, ChecksReadOf read, SharedExports& shared,
                            SystemCalls& calls, ThreadBudget& budget) {
  return [&folder, &config, &threads, read = std::move(read), &shared, &calls,
          &budget](YearMonth month) {
    const ReferencePeriod period = whole_month_in(folder, month);
    // The month's exports are let go of however its computation ends.
    struct LetGo {
      SharedExports& shared;
      const ReferencePeriod& period;
      ~LetGo() {
        shared.done(period.NomFichLectPrec);
        shared.done(period.NomFichLect);
        shared.done(period.NomFichLectSuiv);
      }
    } let_go{shared, period};
    return computed_month(period, config, threads, calls, budget, read(month), &shared);
  };
}

// What a run that keeps no store reads of a month of its own (`judged`) and of one for the
// station's averages alone: a month the store keeps keeps every finding.
ChecksReadOf checks_read(bool keeps_store, std::function<bool(YearMonth)> judged) {
  if (keeps_store) return [](YearMonth) { return ChecksRead::Findings; };
  return [judged = std::move(judged)](YearMonth month) {
    return judged(month) ? ChecksRead::Findings : ChecksRead::Values;
  };
}

// The paths of the exports each month of `folder` is read from.
ExportPaths export_paths_in(const std::string& folder) {
  return [&folder](YearMonth month) {
    const ReferencePeriod period = whole_month_in(folder, month);
    return std::vector<std::string>{period.NomFichLectPrec, period.NomFichLect,
                                    period.NomFichLectSuiv};
  };
}

// The months of `walk`, through the store when the run keeps one.
std::optional<StoredMonths> through_store(const RunStore* store, const std::string& folder,
                                          const MonthSource& walk, SystemCalls& calls,
                                          ThreadBudget& budget) {
  if (store == nullptr) return std::nullopt;
  return std::optional<StoredMonths>(
      std::in_place, [store] { return Store::open(store->url, store->folder); },
      export_paths_in(folder), walk, store->started, calls, budget);
}

// About how many stations a station line names, without taking it apart: each has a name and an
// identifier, the line's only cells that are not empty (a line of millions of cells costs no
// table here; the month's own reading refuses it).
std::size_t stations_named(std::string_view station_line) {
  std::size_t named = 0;
  bool in_cell = false;
  for (const char c : station_line) {
    if (c == ';') {
      in_cell = false;
    } else if (!in_cell && c != ' ') {
      in_cell = true;
      ++named;
    }
  }
  return named / 2;
}

// The most that one of `months` takes while computed (month_bytes), from the station line of its
// export. One that does not open or read counts for nothing here: its computation tells.
std::size_t largest_month_bytes(const std::string& folder, std::span<const YearMonth> months,
                                SharedExports& shared) {
  std::size_t largest = 0;
  for (const YearMonth month : months) {
    ExportFile file = shared.open(whole_month_in(folder, month).NomFichLect);
    // Running out of memory here ends the run as it would in the month's own reading.
    naming_out_of_memory(file.path(), [&] {
      try {
        const std::optional<std::string_view> line = file.read_line();
        if (!line) return;
        largest = std::max(largest, month_bytes(stations_named(*line), line->size()));
      } catch (const RunError&) {
      }
    });
  }
  return largest;
}

// How `months` share the processors: as many at once as the memory of the largest of those to be
// walked leaves room for; a month the store gives as it is costs no walk.
MonthThreads threads_for(std::span<const YearMonth> months, std::optional<StoredMonths>& stored,
                         const std::string& folder, SharedExports& shared,
                         const ThreadBudget& budget) {
  const std::vector<YearMonth> walked =
      stored ? stored->to_walk(months) : std::vector<YearMonth>(months.begin(), months.end());
  return month_threads(budget.processors(), months.size(),
                       largest_month_bytes(folder, walked, shared));
}

int no_export(const std::string& folder, const std::string& what, Console& console) {
  console.err() << "tavrolin: " << folder << ": no export " << what << " (the logger's exports are "
                << export_name_pattern() << ")\n";
  return kExitFailure;
}

}  // namespace

// The months a history run computes, and for --year its last month shown and whether the year
// is still in progress.
struct HistoryMonths {
  std::vector<YearMonth> months;
  int last_month = 0;
  bool in_progress = false;
};

// The months over by the clock whose export is in `folder`: for --year the year's, and for the
// station's averages the same calendar months of the earlier years, those the year's page shows.
HistoryMonths history_months(const Options& options, const LocalClock& clock,
                             const std::string& folder, SystemCalls& calls) {
  HistoryMonths chosen;
  for (const YearMonth month : months_with_exports(folder, calls)) {
    if ((options.year && month.year > *options.year) || !is_over(month, clock)) continue;
    chosen.months.push_back(month);
    if (options.year && month.year == *options.year) chosen.last_month = month.month;
  }
  chosen.in_progress = options.year && !is_over({*options.year, 12}, clock);
  if (chosen.in_progress) {
    std::erase_if(chosen.months, [&](YearMonth month) { return month.month > chosen.last_month; });
  }
  return chosen;
}

int run_history(const Options& options, const RunConfig& config, const RunInputs& inputs,
                Console& console, SystemCalls& calls, ThreadBudget& budget) {
  std::string folder = *options.dir;
  if (folder.back() != '/') folder += '/';
  const HistoryMonths chosen = history_months(options, inputs.clock, folder, calls);
  if (options.year && chosen.last_month == 0) {
    return no_export(*options.dir, "of " + std::to_string(*options.year), console);
  }
  const std::vector<YearMonth>& months = chosen.months;
  const bool in_progress = chosen.in_progress;
  const int last_month = chosen.last_month;
  if (months.empty()) return no_export(*options.dir, "of a month that is over", console);
  const std::optional<RunStore> store = run_store(options, config, inputs, folder);
  MonthThreads threads;  // set before the first month is computed
  // The records read only the months' values; the year's page shows the flags of its own months.
  const std::optional<int> year = options.year;
  const ChecksReadOf read = checks_read(
      store.has_value(), [year](YearMonth month) { return year && month.year == *year; });
  SharedExports shared(calls);
  expect_exports(shared, folder, months);
  const MonthSource walk = whole_months_in(folder, config, threads, read, shared, calls, budget);
  std::optional<StoredMonths> stored =
      through_store(store ? &*store : nullptr, folder, walk, calls, budget);
  threads = threads_for(months, stored, folder, shared, budget);
  const MonthSource source = stored ? MonthSource(std::ref(*stored)) : walk;
  const Progress progress = progress_on(console);
  HistoryInputs history{folder,
                        months,
                        source,
                        threads.months_at_once,
                        budget,
                        console.err(),
                        progress,
                        calls,
                        site_name({}, described_stations(config))};
  if (stored) history.keep = [&stored](const ComputedMonth& month) { stored->keep(month); };
  HistoryOutcome outcome;
  if (options.year) {
    outcome = write_year(history, *options.year, in_progress ? last_month : 12, in_progress);
  } else {
    outcome = write_records(history);
  }
  if (options.verbose) {
    for (const std::string& path : outcome.written) console.out() << "wrote " << path << '\n';
  }
  int status = status_of(outcome.worst);
  if (!store) return status;
  if (const std::string failure = stored->failure(); !failure.empty()) {
    tell_store_failure(failure, console);
    status = kExitFailure;
  }
  return keep_run(*store, status, console);
}

std::vector<std::vector<FigureAverage>> earlier_years_averages(
    const MonthReport& report, const std::string& folder, const RunConfig& config,
    const RunStore* store, SystemCalls& calls, ThreadBudget& budget) {
  // Whatever ends the listing or a month's computation ends only the averages or that month:
  // the month's own run goes on as without them.
  try {
    std::vector<YearMonth> months;
    for (const YearMonth month : months_with_exports(folder, calls)) {
      if (month.month == report.month && month.year < report.year) months.push_back(month);
    }
    if (months.size() < static_cast<std::size_t>(kFewestAverageYears)) return {};
    MonthThreads threads;  // set before the first month is computed
    SharedExports shared(calls);
    expect_exports(shared, folder, months);
    const MonthSource walk = whole_months_in(
        folder, config, threads, checks_read(store != nullptr, [](YearMonth) { return false; }),
        shared, calls, budget);
    std::optional<StoredMonths> stored = through_store(store, folder, walk, calls, budget);
    threads = threads_for(months, stored, folder, shared, budget);
    const MonthSource whole = stored ? MonthSource(std::ref(*stored)) : walk;
    const MonthSource quiet = [&whole](YearMonth month) {
      try {
        return whole(month);
      } catch (const std::exception&) {
        ComputedMonth unread{month, {}, std::nullopt, {}, {}};
        unread.verdict.end = MonthEnd::BadExport;
        return unread;
      }
    };
    StationAverages averages;
    compute_months(months, budget.take_in_place_of_caller(threads.months_at_once), quiet,
                   [&](const ComputedMonth& month) {
                     if (stored) stored->keep(month);
                     averages.add(month);
                   });
    return averages.of_month(report);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tavrolin
