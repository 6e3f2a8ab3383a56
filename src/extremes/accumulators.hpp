#pragma once

// The running extremes of every station for the day being summarised (day J) and the day after
// (day J+1): how a record starts and updates them under a phase's selection, and the roll-over.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/record_stamp.hpp"
#include "export/record.hpp"
#include "export/station_table.hpp"
#include "extremes/coverage.hpp"

namespace tavrolin {

// The value that marks an extreme with no reading, and its time text.
inline constexpr double kSentinelValue = 9999.0;
inline constexpr std::string_view kSentinelTime = "9999.0";

// A value with the legal clock time "hh:nn" of the record that set it, and that record's number
// when the walk numbers its records for the checks (0 otherwise).
struct TimedExtreme {
  double value = 0.0;
  std::string time;
  std::uint64_t record = 0;

  bool operator==(const TimedExtreme&) const = default;
};

// The finished extremes of one station for day J; only the members of its kind are used.
struct DayJSet {
  TimedExtreme TempMinJ;
  TimedExtreme TempMaxJ;
  TimedExtreme HumMinJ;
  TimedExtreme HumMaxJ;
  TimedExtreme RafMaxJ;
  double PluieJour = 0.0;
  std::uint64_t PluieJour_record = 0;  // the record it was read from, as TimedExtreme::record
  TimedExtreme BarSeaMinJ;
  TimedExtreme BarSeaMaxJ;
  DayCoverage coverage;  // counted only when asked for

  bool operator==(const DayJSet&) const = default;
};

// One daily quantity of a day-J set: its value, its clock time (empty for the rain, the day's),
// the hours its window covered and the record it was read from.
struct DayValue {
  double value;
  std::string_view time;
  HourMask hours;
  std::uint64_t record;
};
DayValue day_value(const DayJSet& day, Quantity quantity);

// The running extremes of day J+1, whose windows overlap those of day J.
struct DayJP1Set {
  TimedExtreme TempMinJP1;
  TimedExtreme HumMinJP1;
  TimedExtreme HumMaxJP1;
  TimedExtreme RafMaxJP1;
  TimedExtreme BarSeaMinJP1;
  TimedExtreme BarSeaMaXJP1;  // the capital X is the system's own spelling of this one name
  DayJP1Coverage coverage;
};

// Which set each group of a record's readings goes to, in one phase of the walk.
enum class Target { None, J, JP1 };
struct Selection {
  Target min_temperature = Target::J;  // J or JP1
  bool max_temperature = false;        // TempMaxJ
  Target humidity_gust_pressure = Target::None;
  bool rain = false;

  bool operator==(const Selection&) const = default;
};

// The selections of the walk's phases: minimum temperature / maximum temperature / humidity, gust
// and pressure / rain.
inline constexpr Selection kLeadIn{Target::J, false, Target::None, false};
inline constexpr Selection kFirstNight{Target::J, false, Target::J, false};
inline constexpr Selection kDay{Target::J, true, Target::J, false};
inline constexpr Selection kEvening{Target::JP1, true, Target::J, false};
inline constexpr Selection kNight{Target::JP1, true, Target::JP1, true};

// Whether applying a record with `selection` reads `reading`: the minimum temperature goes to
// one set or the other in every phase, humidity, gust and pressure go together, the rain is
// taken at night alone.
constexpr bool selection_reads(const Selection& selection, Reading reading) {
  switch (reading) {
    case Reading::Temperature:
      return true;
    case Reading::Rain:
      return selection.rain;
    case Reading::Humidity:
    case Reading::Gust:
    case Reading::Pressure:
      break;
  }
  return selection.humidity_gust_pressure != Target::None;
}

// The running extremes of every station of the table, for day J and day J+1. Stations of kinds
// AGR and INT have slots that are never touched.
class Accumulators {
 public:
  explicit Accumulators(const StationTable& stations);

  // From now on, also counts the hours of each window that had a reading (DayJSet::coverage);
  // `day_J` is the day being summarised, in days since 1970-01-01. Each roll-over moves it on.
  void count_coverage(std::int64_t day_J);

  // Starts from the record's cells: a missing reading gives the sentinel.
  void start_TempMinJ(const Record& record);
  void start_TempMinJP1(const Record& record);
  void start_TempMaxJ(const Record& record);
  void start_day_J_humidity_gust_pressure(const Record& record);
  void start_day_JP1_humidity_gust_pressure(const Record& record);

  // The number of the record that the next starts and applies are given, which the extremes they
  // set keep (TimedExtreme::record).
  void number_record(std::uint64_t number) { record_number_ = number; }
  // The stamp of the record that the next starts and applies are given, which the coverage
  // places in its windows.
  void stamp_record(const RecordStamp& stamp) { stamp_ = stamp; }

  // Applies one record to every station according to the phase's selection; an extreme it sets
  // takes `time` (by default the record's own time text).
  void apply(const Record& record, const Selection& selection, std::string_view time);
  void apply(const Record& record, const Selection& selection);

  // The day's rain becomes missing, until a record's rain reading is taken.
  void clear_PluieJour();

  // Makes the day-J+1 set the day-J set; TempMaxJ and PluieJour stay as they are.
  void roll_over();

  // The record cells the stations' readings stand in.
  std::vector<std::size_t> columns_read() const;
  // Those that applying a record with `selection` reads, and the starts that open the phase.
  std::vector<std::size_t> columns_read(const Selection& selection) const;

  std::span<const DayJSet> day_J() const { return day_J_; }
  std::span<const DayJP1Set> day_JP1() const { return day_JP1_; }

 private:
  // The day-J or day-J+1 humidity, gust and pressure extremes of station n.
  struct HumidityGustPressure {
    TimedExtreme& humidity_min;
    TimedExtreme& humidity_max;
    TimedExtreme& gust_max;
    TimedExtreme& pressure_min;
    TimedExtreme& pressure_max;
    HourMask& humidity_hours;
    HourMask& gust_hours;
    HourMask& pressure_hours;
  };
  // The stations' arrays as one record's applying reads them. Copied out of the vectors, they
  // stay in registers across the loop: an extreme's time written through a std::string could
  // otherwise, for the compiler, have moved the vectors, which it would then load again after
  // every update that might have been made.
  struct StationArrays {
    const StationKind* kinds;
    std::size_t count;
    const std::size_t* columns;
    DayJSet* day_J;
    DayJP1Set* day_JP1;
  };
  StationArrays station_arrays() {
    return {kinds_.data(), kinds_.size(), columns_.data(), day_J_.data(), day_JP1_.data()};
  }
  static HumidityGustPressure humidity_gust_pressure(const StationArrays& stations, std::size_t n,
                                                     Target target);
  void start_humidity_gust_pressure(const Record& record, Target target);

  // The extreme a start sets for station n, and its window's hours.
  struct StartedExtreme {
    TimedExtreme& extreme;
    HourMask& hours;
    HourMask hour;  // the record's hour in that window
  };
  template <class Started>
  void start_minimum_temperature(const Record& record, Started started);
  // One record as it is applied to every station: the phase's selection, the time an extreme
  // takes, and, when the coverage is counted, the record's hour in each window.
  struct Application {
    const Record& record;
    StationArrays stations;
    Record::FoundReadings found;  // taken once for all the stations
    const Selection& selection;
    std::string_view time;
    std::uint64_t number;
    RecordHours hours;
    HourMask min_temperature_hour;
    HourMask humidity_gust_pressure_hour;
  };
  template <bool kCountCoverage>
  [[gnu::always_inline]] void apply_each(const Record& record, const Selection& selection,
                                         std::string_view time, const RecordHours& hours);
  // The loop that counts nothing, made for each phase of the walk with its selection fixed, so
  // that a station takes only the updates of the phase: see apply_plain.
  template <Selection kSelection>
  void apply_fixed(const Record& record, std::string_view time);
  void apply_plain(const Record& record, const Selection& selection, std::string_view time);
  template <bool kCountCoverage>
  [[gnu::always_inline]] void apply_reading(Reading reading, std::size_t n, std::size_t column,
                                            const Application& application);
  template <bool kCountCoverage>
  [[gnu::always_inline]] void apply_temperature(std::size_t n, double temperature,
                                                const Application& application);
  template <class Wanted>
  std::vector<std::size_t> columns_where(Wanted wanted) const;
  RecordHours hours_of();
  void probe_rain(std::size_t n, const Record& record, const RecordHours& hours);
  // Whether every window the selection names already holds the record's hour, for every
  // station: counting the record would change nothing.
  bool windows_hold(const Selection& selection, const RecordHours& hours) const;
  // The bits a record's hour takes in the windows a selection names; 0 for none.
  struct WindowHours {
    bool min_JP1 = false;
    HourMask min_temperature = 0;
    HourMask max_temperature = 0;  // and the rain
    bool hgp_JP1 = false;
    HourMask humidity_gust_pressure = 0;
  };
  bool station_holds(std::size_t n, const WindowHours& wanted) const;

  std::vector<StationKind> kinds_;
  std::vector<std::size_t> columns_;
  std::vector<DayJSet> day_J_;
  std::vector<DayJP1Set> day_JP1_;
  bool counting_ = false;
  std::uint64_t record_number_ = 0;
  RecordStamp stamp_;
  // The hours and selection of the last record found to need no counting; any start or the
  // roll-over, which set windows afresh, forgets them.
  bool covered_ = false;
  RecordHours covered_hours_;
  Selection covered_selection_;
  std::int64_t day_J_number_ = 0;
  HourFinder hour_finder_;
};

}  // namespace tavrolin
