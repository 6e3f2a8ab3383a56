#pragma once

// The reference period of a run: from the local clock, the month summarised, how many of its days,
// the months before and after it, and the four file names in the folder of the run.

#include <string>
#include <string_view>

namespace tavrolin {

// The local date and hour read from the clock at start-up.
struct LocalClock {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;   // 0-23
};

// Which month is summarised, how many of its days, its neighbours and the four file names.
struct ReferencePeriod {
  int AnRef = 0;
  int MoisRef = 0;
  // Days of the reference month, not of the previous one despite "Prec" (the walk's NbJourMois
  // is the previous month's).
  int NbJourMoisPrec = 0;
  int NbJourLect = 0;  // days 1 to NbJourLect are summarised
  int AnPrec = 0;
  int MoisPrec = 0;
  int AnSuiv = 0;
  int MoisSuiv = 0;
  std::string BasePath;  // directory of the executable, ending with '/'
  std::string NomFichLectPrec;
  std::string NomFichLect;
  std::string NomFichLectSuiv;
  std::string NomFichEcrit;
};

// A pure function of the clock and the executable's full path; it cannot fail.
ReferencePeriod make_reference_period(const LocalClock& clock, std::string_view executable_path);

// The same with the files in `folder` instead of the executable's folder; a '/' is added to the
// folder when it does not end with one.
ReferencePeriod make_reference_period_in(const LocalClock& clock, std::string folder);

// The clock of a run that summarises the month whole: 09:00 on the 1st of the month after it.
LocalClock whole_month_clock(int year, int month);

}  // namespace tavrolin
