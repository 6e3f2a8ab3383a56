#pragma once

// The station's records over the months computed: for each calendar month and for all time the
// highest and lowest Tx and Tn, the wettest day, the highest gust, the lowest and highest
// pressure, the warmest and coldest month (mean of (Tn + Tx) / 2), the wettest and driest
// month, the lowest and highest humidity, the highest and lowest daily mean (Tn + Tx) / 2 and
// the greatest daily range Tx - Tn; of all time only, the wettest and driest year and the
// longest dry and wet spells. A day's value counts only when it is there, not partial and not
// flagged as an error; a month only when it stands for its calendar month (every day summarised)
// and its figure is valid; a year only when its twelve months do and its total is valid. On a
// tie the earlier one stands and the later ones are named beside it.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/system_calls.hpp"
#include "history/months.hpp"
#include "report/daily_values.hpp"
#include "report/figure_table.hpp"
#include "report/site_pages.hpp"
#include "report/tables.hpp"
#include "report/whole_number.hpp"

namespace tavrolin {

enum class RecordId {
  TempMaxHighest,
  TempMaxLowest,
  TempMinHighest,
  TempMinLowest,
  RainWettestDay,
  GustMaxHighest,
  PressureMinLowest,
  PressureMaxHighest,
  MonthWarmest,
  MonthColdest,
  MonthWettest,
  MonthDriest,
  HumMinLowest,
  HumMaxHighest,
  DayMeanHighest,
  DayMeanLowest,
  DayRangeGreatest,
  YearWettest,
  YearDriest,
  DrySpellLongest,
  WetSpellLongest,
};
inline constexpr std::size_t kRecordCount = static_cast<std::size_t>(RecordId::WetSpellLongest) + 1;

// A day of rain below this, in tenths of a millimetre, is a dry day, one of at least this a wet
// day: the 1 mm of the days of rain counted in the month's figures, so that a wet spell is a run
// of those days.
inline constexpr long long kWetDayTenths =
    figure_definition(FigureId::RainDays1mm).threshold_tenths;

// "temp_max_highest", ...
std::string_view record_name(RecordId id);

// A day's value that may stand as a record.
bool counts_for_records(const DailyValue& value);

inline constexpr std::array kRecordColumns = {
    TableColumn{"station", CellType::Text},     TableColumn{"station_id", CellType::Text},
    TableColumn{"kind", CellType::Text},        TableColumn{"scope", CellType::Text},
    TableColumn{"record", CellType::Text},      TableColumn{"value", CellType::Number},
    TableColumn{"date", CellType::Text},        TableColumn{"time", CellType::Time},
    TableColumn{"datetime", CellType::Text},    TableColumn{"first_year", CellType::Number},
    TableColumn{"last_year", CellType::Number}, TableColumn{"last_date", CellType::Text},
    TableColumn{"ties", CellType::Number},      TableColumn{"also", CellType::Text}};

// How many of a record's ties are named; the others are only counted.
inline constexpr std::size_t kNamedTies = 3;

struct StationRecord {
  WholeNumber tenths;
  std::string value;
  std::string date;  // the day it counts for, "yyyy-mm-dd", or "yyyy-mm" for a month
  std::string time;  // legal "hh:nn" of a daily extreme, else empty
  // The instant of a daily extreme, ISO 8601 with its legal offset, else empty: a minimum after
  // 18 UTC counts for the next day, a maximum before 06 UTC for the day before, so that `date`
  // and `time` alone may name different days.
  std::string datetime;
  std::string last_date;  // a spell's last day, else empty
  // The later days, months or years that equalled it: how many, and the first kNamedTies of
  // them by their `date`.
  int ties = 0;
  std::vector<std::string> also;
};

// One scope of a station: all time (index 0) or a calendar month (1 to 12). Each record is held
// apart only where one stands: a station kind sets few of them, and a thousand stations' thirteen
// scopes held in place took 28 MB.
struct RecordScope {
  std::array<std::unique_ptr<StationRecord>, kRecordCount> records;
  int first_year = 0;  // the period of record: the years of the months computed
  int last_year = 0;
};

struct StationRecords {
  std::string name;
  std::string id;
  StationKind kind = StationKind::ISS;
  std::array<RecordScope, 13> scopes;
  // The year being gone through: the rain totals of its months that stand for their calendar
  // month, by month; a year sets a record once its December is added.
  int year = 0;
  std::array<std::optional<Figure>, 12> year_rain;
  // The dry or wet spell running up to the last day added: its first day, its length, and the
  // civil day number of its last day.
  struct Spell {
    RecordId id = RecordId::DrySpellLongest;
    std::string first;
    int days = 0;
    long long last = 0;
  };
  std::optional<Spell> spell;
};

class Records {
 public:
  // A computed month, in month order.
  void add(const ComputedMonth& month);

  // The stations in the order first met, each matched by identifier and kind.
  const std::vector<StationRecords>& stations() const { return stations_; }

 private:
  StationRecords& station(const StationTable& table, std::size_t n);

  std::vector<StationRecords> stations_;
};

// The lines of the records table, header first, without their CR LF: by station, all time then
// the calendar months, each record that has a value.
void for_each_records_line(const Records& records,
                           const std::function<void(const std::string&)>& line);

// The records page, self-contained like the month's, titled with the site of `heading` and
// linked to its pages.
std::string records_page(const Records& records, const SiteHeading& heading = {});

// The record book's table and page in their folder.
inline constexpr std::string_view kRecordsTable = "Tavrolin_records.csv";
inline constexpr std::string_view kRecordsPage = "Tavrolin_records.html";

// The records of the book at `path` (a records table) that `month` set or tied, in the book's
// order: a row whose date is of the month, a spell that runs through it, or a tie the book names
// of it. Empty when there is no book or it cannot be read, so that the month's page then shows
// none and nothing else of the month's run changes.
std::vector<MonthRecord> records_of_month(const std::string& path, YearMonth month,
                                          SystemCalls& calls);

}  // namespace tavrolin
