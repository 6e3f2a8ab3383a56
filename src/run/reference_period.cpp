#include "run/reference_period.hpp"

#include <utility>

#include "base/calendar.hpp"
#include "base/path.hpp"
#include "run/file_names.hpp"

namespace tavrolin {

namespace {

// The morning of day J+1 up to 09:00 local time must be in the exports before day J is complete.
constexpr int kFirstHourDayComplete = 9;

}  // namespace

ReferencePeriod make_reference_period(const LocalClock& clock, std::string_view executable_path) {
  // An executable named without any folder was found in the working directory.
  return make_reference_period_in(clock, folder_of(executable_path));
}

ReferencePeriod make_reference_period_in(const LocalClock& clock, std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  const bool whole_previous_month = clock.day == 1 && clock.hour >= kFirstHourDayComplete;
  const YearMonth current{clock.year, clock.month};
  const YearMonth reference = whole_previous_month ? month_before(current) : current;
  const YearMonth previous = month_before(reference);
  const YearMonth next = month_after(reference);

  ReferencePeriod period;
  period.AnRef = reference.year;
  period.MoisRef = reference.month;
  period.NbJourMoisPrec = days_in_month(reference.year, reference.month);
  if (whole_previous_month) {
    period.NbJourLect = period.NbJourMoisPrec;
  } else if (clock.hour < kFirstHourDayComplete) {
    // On the 1st before 09:00 no day of the current month is complete yet.
    period.NbJourLect = clock.day >= 2 ? clock.day - 2 : 0;
  } else {
    period.NbJourLect = clock.day - 1;
  }
  period.AnPrec = previous.year;
  period.MoisPrec = previous.month;
  period.AnSuiv = next.year;
  period.MoisSuiv = next.month;

  period.BasePath = std::move(folder);
  period.NomFichLectPrec = export_file_name(period.BasePath, previous);
  period.NomFichLect = export_file_name(period.BasePath, reference);
  period.NomFichLectSuiv = export_file_name(period.BasePath, next);
  period.NomFichEcrit = summary_file_name(period.BasePath, reference);
  return period;
}

LocalClock whole_month_clock(int year, int month) {
  const YearMonth after = month_after({year, month});
  return {after.year, after.month, 1, kFirstHourDayComplete};
}

}  // namespace tavrolin
