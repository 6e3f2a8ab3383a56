#pragma once

// The station's records over the months computed: for each calendar month and for all time the
// highest and lowest Tx and Tn, the wettest day, the highest gust, the lowest and highest
// pressure, the warmest and coldest month (mean of (Tn + Tx) / 2) and the wettest and driest
// month. A day's value counts only when it is there, not partial and not flagged as an error; a
// month only when it stands for its calendar month (every day summarised) and its figure is
// valid. On a tie the earlier one stands.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/months.hpp"
#include "report/daily_values.hpp"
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
};
inline constexpr std::size_t kRecordCount = static_cast<std::size_t>(RecordId::MonthDriest) + 1;

// "temp_max_highest", ...
std::string_view record_name(RecordId id);

// A day's value that may stand as a record.
bool counts_for_records(const DailyValue& value);

inline constexpr std::array kRecordColumns = {
    TableColumn{"station", CellType::Text},    TableColumn{"station_id", CellType::Text},
    TableColumn{"kind", CellType::Text},       TableColumn{"scope", CellType::Text},
    TableColumn{"record", CellType::Text},     TableColumn{"value", CellType::Number},
    TableColumn{"date", CellType::Text},       TableColumn{"time", CellType::Time},
    TableColumn{"datetime", CellType::Text},   TableColumn{"first_year", CellType::Number},
    TableColumn{"last_year", CellType::Number}};

struct StationRecord {
  WholeNumber tenths;
  std::string value;
  std::string date;  // the day it counts for, "yyyy-mm-dd", or "yyyy-mm" for a month
  std::string time;  // legal "hh:nn" of a daily extreme, else empty
  // The instant of a daily extreme, ISO 8601 with its legal offset, else empty: a minimum after
  // 18 UTC counts for the next day, a maximum before 06 UTC for the day before, so that `date`
  // and `time` alone may name different days.
  std::string datetime;
};

// One scope of a station: all time (index 0) or a calendar month (1 to 12). Each record is held
// apart only where one stands: a station kind sets few of them, and a thousand stations' thirteen
// scopes held in place took 28 MB.
struct RecordScope {
  std::array<std::unique_ptr<const StationRecord>, kRecordCount> records;
  int first_year = 0;  // the period of record: the years of the months computed
  int last_year = 0;
};

struct StationRecords {
  std::string name;
  std::string id;
  StationKind kind = StationKind::ISS;
  std::array<RecordScope, 13> scopes;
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

// The records page, self-contained like the month's.
std::string records_page(const Records& records);

}  // namespace tavrolin
