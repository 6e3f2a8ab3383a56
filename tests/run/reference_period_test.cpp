/*
 * Checks how a clock reading and a path become the month to summarise, the number of its days to
 * take, the months on either side and the four file names. make_reference_period gets the folder
 * from the executable's path, while make_reference_period_in is given the folder itself; both fill
 * the same ReferencePeriod. One table spells out every expected value for chosen clocks, and a
 * sweep over a whole year then checks the limits that hold for any clock. The remaining tests
 * cover the folder part of the names and the clock that stands for a whole month. The paths are
 * made-up strings and are compared as text only.
 */
#include "run/reference_period.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/calendar.hpp"

namespace tavrolin {
namespace {

// One clock reading with everything expected from it. The rows fill the fields by position, so the
// order of the members must match the rows.
struct PeriodCase {
  LocalClock clock;
  // The first two are the year and month to summarise. NbJourMoisPrec is the length of that same
  // month, not of the one before it, and NbJourLect is how many of its days are taken, counted
  // from the 1st; 0 means none.
  int AnRef, MoisRef, NbJourMoisPrec, NbJourLect;
  int AnPrec, MoisPrec, AnSuiv, MoisSuiv;
  const char* prev;  // file names without the directory
  const char* ref;
  const char* next;
  const char* summary;
};

// Labels a failing clock without padding: 1 March 2024 at 09:00 reads "2024-3-1 9h".
std::string describe(const LocalClock& c) {
  return std::to_string(c.year) + '-' + std::to_string(c.month) + '-' + std::to_string(c.day) +
         ' ' + std::to_string(c.hour) + "h";
}

// A day counts as over at 09:00 on the next day. On 15 March at 08:00 the last day over is the
// 13th, at 09:00 the 14th. On the 1st from 09:00 the whole previous month is taken, so 1 January
// 2025 at 10:00 gives December 2024 with 31 days, and its next month lies in 2025.
TEST(ReferencePeriod, MonthDaysNeighboursAndNames) {
  const PeriodCase cases[] = {
      // The 1st from 09:00 summarises the whole previous month.
      {{2024, 3, 1, 9},
       2024,
       2,
       29,
       29,
       2024,
       1,
       2024,
       3,
       "Quarn_2024-01.txt",
       "Quarn_2024-02.txt",
       "Quarn_2024-03.txt",
       "Tavrolin_2024-02.csv"},
      {{2025, 1, 1, 10},
       2024,
       12,
       31,
       31,
       2024,
       11,
       2025,
       1,
       "Quarn_2024-11.txt",
       "Quarn_2024-12.txt",
       "Quarn_2025-01.txt",
       "Tavrolin_2024-12.csv"},
      {{2024, 2, 1, 9},
       2024,
       1,
       31,
       31,
       2023,
       12,
       2024,
       2,
       "Quarn_2023-12.txt",
       "Quarn_2024-01.txt",
       "Quarn_2024-02.txt",
       "Tavrolin_2024-01.csv"},
      {{2024, 11, 1, 23},
       2024,
       10,
       31,
       31,
       2024,
       9,
       2024,
       11,
       "Quarn_2024-09.txt",
       "Quarn_2024-10.txt",
       "Quarn_2024-11.txt",
       "Tavrolin_2024-10.csv"},
      {{2024, 5, 1, 9},
       2024,
       4,
       30,
       30,
       2024,
       3,
       2024,
       5,
       "Quarn_2024-03.txt",
       "Quarn_2024-04.txt",
       "Quarn_2024-05.txt",
       "Tavrolin_2024-04.csv"},
      // Mid-month: the day before yesterday before 09:00, yesterday from 09:00.
      {{2024, 3, 15, 8},
       2024,
       3,
       31,
       13,
       2024,
       2,
       2024,
       4,
       "Quarn_2024-02.txt",
       "Quarn_2024-03.txt",
       "Quarn_2024-04.txt",
       "Tavrolin_2024-03.csv"},
      {{2024, 3, 15, 9},
       2024,
       3,
       31,
       14,
       2024,
       2,
       2024,
       4,
       "Quarn_2024-02.txt",
       "Quarn_2024-03.txt",
       "Quarn_2024-04.txt",
       "Tavrolin_2024-03.csv"},
      {{2024, 3, 2, 8},
       2024,
       3,
       31,
       0,
       2024,
       2,
       2024,
       4,
       "Quarn_2024-02.txt",
       "Quarn_2024-03.txt",
       "Quarn_2024-04.txt",
       "Tavrolin_2024-03.csv"},
      {{2024, 3, 2, 9},
       2024,
       3,
       31,
       1,
       2024,
       2,
       2024,
       4,
       "Quarn_2024-02.txt",
       "Quarn_2024-03.txt",
       "Quarn_2024-04.txt",
       "Tavrolin_2024-03.csv"},
      {{2024, 1, 31, 20},
       2024,
       1,
       31,
       30,
       2023,
       12,
       2024,
       2,
       "Quarn_2023-12.txt",
       "Quarn_2024-01.txt",
       "Quarn_2024-02.txt",
       "Tavrolin_2024-01.csv"},
      {{2024, 12, 31, 23},
       2024,
       12,
       31,
       30,
       2024,
       11,
       2025,
       1,
       "Quarn_2024-11.txt",
       "Quarn_2024-12.txt",
       "Quarn_2025-01.txt",
       "Tavrolin_2024-12.csv"},
      {{2024, 10, 20, 0},
       2024,
       10,
       31,
       18,
       2024,
       9,
       2024,
       11,
       "Quarn_2024-09.txt",
       "Quarn_2024-10.txt",
       "Quarn_2024-11.txt",
       "Tavrolin_2024-10.csv"},
      // The 1st before 09:00 stays in the current month and summarises nothing.
      {{2024, 3, 1, 8},
       2024,
       3,
       31,
       0,
       2024,
       2,
       2024,
       4,
       "Quarn_2024-02.txt",
       "Quarn_2024-03.txt",
       "Quarn_2024-04.txt",
       "Tavrolin_2024-03.csv"},
      {{2024, 1, 1, 0},
       2024,
       1,
       31,
       0,
       2023,
       12,
       2024,
       2,
       "Quarn_2023-12.txt",
       "Quarn_2024-01.txt",
       "Quarn_2024-02.txt",
       "Tavrolin_2024-01.csv"},
      // Centuries: 2100 is not a leap year, 2000 is.
      {{2100, 3, 1, 9},
       2100,
       2,
       28,
       28,
       2100,
       1,
       2100,
       3,
       "Quarn_2100-01.txt",
       "Quarn_2100-02.txt",
       "Quarn_2100-03.txt",
       "Tavrolin_2100-02.csv"},
      {{2000, 3, 1, 9},
       2000,
       2,
       29,
       29,
       2000,
       1,
       2000,
       3,
       "Quarn_2000-01.txt",
       "Quarn_2000-02.txt",
       "Quarn_2000-03.txt",
       "Tavrolin_2000-02.csv"},
      {{2023, 3, 1, 12},
       2023,
       2,
       28,
       28,
       2023,
       1,
       2023,
       3,
       "Quarn_2023-01.txt",
       "Quarn_2023-02.txt",
       "Quarn_2023-03.txt",
       "Tavrolin_2023-02.csv"},
  };
  // Ends in a slash, so it can be put straight before the file names of a row and is also the
  // expected BasePath.
  const std::string base = "/opt/station/";
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(describe(c.clock));
    const ReferencePeriod p = make_reference_period(c.clock, base + "tavrolin");
    EXPECT_EQ(p.AnRef, c.AnRef);
    EXPECT_EQ(p.MoisRef, c.MoisRef);
    EXPECT_EQ(p.NbJourMoisPrec, c.NbJourMoisPrec);
    EXPECT_EQ(p.NbJourLect, c.NbJourLect);
    EXPECT_EQ(p.AnPrec, c.AnPrec);
    EXPECT_EQ(p.MoisPrec, c.MoisPrec);
    EXPECT_EQ(p.AnSuiv, c.AnSuiv);
    EXPECT_EQ(p.MoisSuiv, c.MoisSuiv);
    EXPECT_EQ(p.BasePath, base);
    EXPECT_EQ(p.NomFichLectPrec, base + c.prev);
    EXPECT_EQ(p.NomFichLect, base + c.ref);
    EXPECT_EQ(p.NomFichLectSuiv, base + c.next);
    EXPECT_EQ(p.NomFichEcrit, base + c.summary);
  }
}

// Goes through all 8784 hours of the leap year 2024, so the switch at 09:00 and each change of
// month are covered without listing them. It checks limits, not exact values; those are in the
// table above.
TEST(ReferencePeriod, EveryHourOfEveryDayStaysWithinTheReferenceMonth) {
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= days_in_month(2024, month); ++day) {
      for (int hour = 0; hour < 24; ++hour) {
        const LocalClock clock{2024, month, day, hour};
        SCOPED_TRACE(describe(clock));
        const ReferencePeriod p = make_reference_period(clock, "/x/tavrolin");
        EXPECT_GE(p.NbJourLect, 0);
        // Equality is reached on the 1st from 09:00, when the whole previous month is taken. Later
        // in a month the count stays below its length: 31 January at 20:00 gives 30.
        EXPECT_LE(p.NbJourLect, p.NbJourMoisPrec);
        // The length must belong to the month chosen, not to the clock's: on 1 March at 09:00 it
        // is the 29 of February, not 31.
        EXPECT_EQ(p.NbJourMoisPrec, days_in_month(p.AnRef, p.MoisRef));
      }
    }
  }
}

// The base is the path up to and including its last slash, with spaces and accented letters kept
// as they are. A path that already ends in a slash is its own base, and a bare name without a
// slash gives "./".
TEST(ReferencePeriod, FilesLieBesideTheExecutable) {
  const struct {
    const char* executable;
    const char* base;
  } cases[] = {
      {"/opt/station/tavrolin", "/opt/station/"},
      {"/tavrolin", "/"},
      {"/home/météo/bin v2/tavrolin", "/home/météo/bin v2/"},
      {"/opt/station/", "/opt/station/"},
      {"bin/tavrolin", "bin/"},
      {"tavrolin", "./"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.executable);
    const ReferencePeriod p = make_reference_period({2024, 3, 15, 10}, c.executable);
    EXPECT_EQ(p.BasePath, c.base);
    EXPECT_EQ(p.NomFichLect, std::string(c.base) + "Quarn_2024-03.txt");
    EXPECT_EQ(p.NomFichEcrit, std::string(c.base) + "Tavrolin_2024-03.csv");
  }
}

// Here the last part of the path belongs to the folder: "/data/logger" gives "/data/logger/",
// where the rule for an executable's path would give "/data/". A slash is added only if none is
// there, so "/" stays "/".
TEST(ReferencePeriod, AFolderOfItsOwnGetsItsSlashOnce) {
  const struct {
    const char* folder;
    const char* base;
  } cases[] = {{"/data/logger", "/data/logger/"},
               {"/data/logger/", "/data/logger/"},
               {"data", "data/"},
               {"/", "/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const ReferencePeriod p = make_reference_period_in({2024, 3, 15, 10}, c.folder);
    EXPECT_EQ(p.BasePath, c.base);
    EXPECT_EQ(p.NomFichLectPrec, std::string(c.base) + "Quarn_2024-02.txt");
    EXPECT_EQ(p.NomFichEcrit, std::string(c.base) + "Tavrolin_2024-03.csv");
  }
}

// The days are written out as numbers, so they do not depend on days_in_month; the two Februaries
// tell a leap year from a common one.
TEST(ReferencePeriod, TheWholeMonthClockSummarisesEveryDayOfThatMonth) {
  const struct {
    int year, month, days;
    const char* next;
  } cases[] = {{2024, 2, 29, "Quarn_2024-03.txt"},
               {2023, 2, 28, "Quarn_2023-03.txt"},
               {2024, 12, 31, "Quarn_2025-01.txt"},
               {2025, 1, 31, "Quarn_2025-02.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    // The clock made for a month has to lead back to that same month with all its days. For
    // December 2024 that means 31 days and a next export in January 2025.
    const ReferencePeriod p = make_reference_period_in(whole_month_clock(c.year, c.month), "/d");
    EXPECT_EQ(p.AnRef, c.year);
    EXPECT_EQ(p.MoisRef, c.month);
    EXPECT_EQ(p.NbJourLect, c.days);
    EXPECT_EQ(p.NomFichLectSuiv, std::string("/d/") + c.next);
  }
}

}  // namespace
}  // namespace tavrolin
