#include "run/run.hpp"

#include <exception>
#include <ostream>
#include <string>

#include "base/calendar.hpp"
#include "base/run_error.hpp"
#include "export/export_file.hpp"
#include "export/station_table.hpp"
#include "extremes/day_walk.hpp"
#include "summary/summary_table.hpp"
#include "summary/summary_writer.hpp"

namespace tavrolin {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";

constexpr std::string_view kUsage =
    "Usage: tavrolin [--help | --version]\n"
    "Writes Tavrolin_<year>-<MM>.csv, the climatological summary of the month, from the logger's\n"
    "exports Quarn_<year>-<MM>.txt of the previous, the current and the next month, all in the\n"
    "folder of the executable. Started without arguments; the date and hour of the local clock\n"
    "decide which month and how many days.\n";

std::string two_digits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

std::string day_text(const ReferencePeriod& period, int day) {
  return two_digits(day) + '/' + two_digits(period.MoisRef) + '/' + std::to_string(period.AnRef);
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

int summarise(const ReferencePeriod& period, ExportFile& previous, ExportFile& reference,
              ExportFile& next, Console& console) {
  SummaryWriter writer(period.NomFichEcrit);
  const StationTable stations = read_station_line(previous);
  SummaryTable table(stations);
  const WalkResult walk =
      walk_days(stations, {previous, reference, next.is_open() ? &next : nullptr},
                period.NbJourLect, days_in_month(period.AnPrec, period.MoisPrec),
                [&table](std::string_view DateCour, std::span<const DayJSet> day) {
                  table.add_day(DateCour, day);
                });
  for (const std::string& line : table.output_lines()) writer.write_line(line);
  writer.commit();
  if (walk.complete) return kExitSuccess;
  console.err() << walk.ended_early << ": the records end before day "
                << day_text(period, walk.days_closed + 1)
                << " is complete; the summary holds the days before it only\n";
  return kExitIncomplete;
}

}  // namespace

int run(const RunInputs& inputs, Console& console) {
  if (!inputs.arguments.empty()) {
    if (inputs.arguments.size() == 1 && inputs.arguments[0] == "--help") {
      console.out() << kUsage;
      return kExitSuccess;
    }
    if (inputs.arguments.size() == 1 && inputs.arguments[0] == "--version") {
      console.out() << "tavrolin " << TAVROLIN_VERSION << '\n';
      return kExitSuccess;
    }
    console.err() << kUsage;
    return kExitUsage;
  }
  if (console.out_is_terminal()) console.out() << kClearScreen << std::flush;

  const ReferencePeriod period = make_reference_period(inputs.clock, inputs.executable_path);
  ExportFile previous(period.NomFichLectPrec);
  ExportFile reference(period.NomFichLect);
  ExportFile next(period.NomFichLectSuiv);
  if (previous.open_result().status != OpenStatus::Found) {
    return report_open_failure(period.NomFichLectPrec, previous.open_result(), console);
  }
  if (reference.open_result().status != OpenStatus::Found) {
    return report_open_failure(period.NomFichLect, reference.open_result(), console);
  }

  try {
    return summarise(period, previous, reference, next, console);
  } catch (const RunError& error) {
    console.err() << error.diagnostic() << '\n';
  } catch (const std::exception& error) {
    console.err() << "tavrolin: " << error.what() << '\n';
  }
  return kExitFailure;
}

}  // namespace tavrolin
