/*
 * Keeps running extremes of temperature, humidity, gust and pressure, and the latest rain, for
 * each station, over a day J and the day after it. A start method opens a window from one record,
 * overwriting what was there; apply then folds later records into the windows its Selection names,
 * and roll_over turns the next day's set into day J's. Once count_coverage is called, masks also
 * gather the hours in which each reading was present, and covered_ with its companions lets apply
 * drop that work when nothing is left to gain. The stations' kinds, columns and day sets share one
 * index n, and day_value gives out the results by quantity.
 */
#include "extremes/accumulators.hpp"

#include <cmath>

#include "base/run_error.hpp"
#include "export/record.hpp"

namespace tavrolin {

namespace {

// Readings are NaN when missing.
void start(TimedExtreme& extreme, double reading, std::string_view time, std::uint64_t record) {
  // A missing first reading still resets the extreme, so nothing of an earlier window survives;
  // record 0 goes with the sentinel.
  if (!std::isnan(reading)) {
    extreme.value = reading;
    extreme.time.assign(time);
    extreme.record = record;
  } else {
    extreme.value = kSentinelValue;
    extreme.time.assign(kSentinelTime);
    extreme.record = 0;
  }
}

// The sentinel test comes first and is exact: it lets the first reading after a missing start
// replace the sentinel whatever its value. Equal readings keep the earlier time.
void update_min(TimedExtreme& extreme, double reading, std::string_view time,
                std::uint64_t record) {
  // NaN has to be ruled out first: with the sentinel in place, the second test alone would let a
  // missing reading in. The comparison is strict, so with 3.1 held from record 40, another 3.1 at
  // record 41 changes nothing and 3.0 replaces value, time and record together.
  if (!std::isnan(reading) && (extreme.value == kSentinelValue || extreme.value > reading)) {
    extreme.value = reading;
    extreme.time.assign(time);
    extreme.record = record;
  }
}

// The mirror of update_min, with the same sentinel and tie rules: a window started on a missing
// cell takes -5.0 as its maximum at once, then -4.8 replaces it.
void update_max(TimedExtreme& extreme, double reading, std::string_view time,
                std::uint64_t record) {
  if (!std::isnan(reading) && (extreme.value == kSentinelValue || extreme.value < reading)) {
    extreme.value = reading;
    extreme.time.assign(time);
    extreme.record = record;
  }
}

// The window's bit of the record when the cell had a reading.
HourMask hour_if_read(double reading, HourMask hour) {
  // A zero mask adds no bit when it is ORed in, so callers need no test of their own for a missing
  // reading.
  return std::isnan(reading) ? 0 : hour;
}

// Whether a cell that the accumulators do not read in this phase holds a reading: a cell that
// is no number counts as none here, since only the phases that use it may end the run.
bool carries_reading(const Record& record, std::size_t column) {
  // The reading is parsed only to learn whether it exists; its value is dropped, and a cell that
  // throws must not stop the run from here.
  try {
    return !std::isnan(record.reading(column));
  } catch (const RunError&) {
    return false;
  }
}

}  // namespace

// Both day sets get one entry per station whatever its kind, so index n is valid in all four
// members.
Accumulators::Accumulators(const StationTable& stations)
    : kinds_(stations.kinds),
      columns_(stations.TabNumColStations),
      day_J_(stations.nbstations()),
      day_JP1_(stations.nbstations()) {}

// The day number must be day J's when counting begins, as the hours of a record are worked out
// relative to it; roll_over moves it on from there.
void Accumulators::count_coverage(std::int64_t day_J) {
  counting_ = true;
  day_J_number_ = day_J;
}

// Works from stamp_, not from a record passed in, so stamp_ must already be the current record's
// when a start or apply method is called; the same holds for record_number_, which the extremes
// store.
RecordHours Accumulators::hours_of() {
  return counting_ ? hour_finder_.hours_of(stamp_, day_J_number_) : RecordHours{};
}

// The walk over the stations is shared by both minimum windows; `started` picks the extreme, its
// hour mask and the hour's bit for station n, so the two callers differ only in the day they write
// to.
template <class Started>
void Accumulators::start_minimum_temperature(const Record& record, Started started) {
  // The masks are about to be assigned afresh and may lose hours they held. If covered_ stayed
  // true, apply could take the plain loop for an hour that is no longer in them, and it would
  // never be counted.
  covered_ = false;
  const std::string_view time = record.HeureLue();
  const RecordHours hours = hours_of();
  for (std::size_t n = 0; n < kinds_.size(); ++n) {
    for_each_reading(kinds_[n], [&](Reading reading, std::size_t offset) {
      if (reading != Reading::Temperature) return;
      const double temperature = record.reading(columns_[n] + offset);
      const StartedExtreme extreme = started(n, hours);
      start(extreme.extreme, temperature, time, record_number_);
      // Assigned, not ORed: the window begins with this record, so hours of the window before it
      // must go.
      extreme.hours = hour_if_read(temperature, extreme.hour);
    });
  }
}

void Accumulators::start_TempMinJ(const Record& record) {
  start_minimum_temperature(record, [&](std::size_t n, const RecordHours& hours) {
    return StartedExtreme{day_J_[n].TempMinJ, day_J_[n].coverage.TempMin, hours.TempMinJ};
  });
}

void Accumulators::start_TempMinJP1(const Record& record) {
  start_minimum_temperature(record, [&](std::size_t n, const RecordHours& hours) {
    return StartedExtreme{day_JP1_[n].TempMinJP1, day_JP1_[n].coverage.TempMin, hours.TempMinJP1};
  });
}

// The maximum's window is the rain's too: the rain's hours start with it.
void Accumulators::start_TempMaxJ(const Record& record) {
  // Both the maximum's and the rain's masks are restarted below, so an earlier finding of coverage
  // no longer stands.
  covered_ = false;
  const std::string_view time = record.HeureLue();
  const RecordHours hours = hours_of();
  for (std::size_t n = 0; n < kinds_.size(); ++n) {
    DayJSet& j = day_J_[n];
    for_each_reading(kinds_[n], [&](Reading reading, std::size_t offset) {
      const std::size_t column = columns_[n] + offset;
      if (reading == Reading::Temperature) {
        const double temperature = record.reading(column);
        start(j.TempMaxJ, temperature, time, record_number_);
        j.coverage.TempMax = hour_if_read(temperature, hours.TempMaxJ);
      } else if (reading == Reading::Rain) {
        // The rain's mask is restarted here but PluieJour is left alone. counting_ is tested
        // first, so a run without coverage does not parse the rain cell at all.
        j.coverage.Pluie = counting_ && carries_reading(record, column) ? hours.TempMaxJ : 0;
      }
    });
  }
}

// One reading of humidity or pressure starts both its minimum and its maximum, which share a
// single hour mask. Temperature and rain cells are passed over unread, as other start methods
// handle them.
void Accumulators::start_humidity_gust_pressure(const Record& record, Target target) {
  covered_ = false;
  const std::string_view time = record.HeureLue();
  const RecordHours hours = hours_of();
  const HourMask hour = target == Target::JP1 ? hours.HumGustPressureJP1 : hours.HumGustPressureJ;
  const StationArrays stations = station_arrays();
  for (std::size_t n = 0; n < stations.count; ++n) {
    const HumidityGustPressure set = humidity_gust_pressure(stations, n, target);
    for_each_reading(stations.kinds[n], [&](Reading reading, std::size_t offset) {
      if (reading == Reading::Temperature || reading == Reading::Rain) return;
      const double value = record.reading(stations.columns[n] + offset);
      if (reading == Reading::Humidity) {
        start(set.humidity_min, value, time, record_number_);
        start(set.humidity_max, value, time, record_number_);
        set.humidity_hours = hour_if_read(value, hour);
      } else if (reading == Reading::Gust) {
        start(set.gust_max, value, time, record_number_);
        set.gust_hours = hour_if_read(value, hour);
      } else {
        start(set.pressure_min, value, time, record_number_);
        start(set.pressure_max, value, time, record_number_);
        set.pressure_hours = hour_if_read(value, hour);
      }
    });
  }
}

void Accumulators::start_day_J_humidity_gust_pressure(const Record& record) {
  start_humidity_gust_pressure(record, Target::J);
}

void Accumulators::start_day_JP1_humidity_gust_pressure(const Record& record) {
  start_humidity_gust_pressure(record, Target::JP1);
}

// Gives references into the chosen day's set, so writing through the result changes the station's
// own extremes and masks. Any target but JP1 ends at day J.
Accumulators::HumidityGustPressure Accumulators::humidity_gust_pressure(
    const StationArrays& stations, std::size_t n, Target target) {
  if (target == Target::JP1) {
    DayJP1Set& s = stations.day_JP1[n];
    return {s.HumMinJP1,    s.HumMaxJP1,    s.RafMaxJP1,    s.BarSeaMinJP1,
            s.BarSeaMaXJP1, s.coverage.Hum, s.coverage.Raf, s.coverage.BarSea};
  }
  DayJSet& s = stations.day_J[n];
  return {s.HumMinJ,    s.HumMaxJ,      s.RafMaxJ,      s.BarSeaMinJ,
          s.BarSeaMaxJ, s.coverage.Hum, s.coverage.Raf, s.coverage.BarSea};
}

void Accumulators::apply(const Record& record, const Selection& selection) {
  apply(record, selection, record.HeureLue());
}

// `time` is stored with each extreme that this record sets; the hours counted come from stamp_
// instead. Both must therefore belong to `record`.
void Accumulators::apply(const Record& record, const Selection& selection, std::string_view time) {
  // Two copies of the loop, so that a run that counts no coverage pays nothing for it. Counting
  // is needed only until every window holds the hour: then the rest of its records, most of
  // them, take the plain loop too.
  if (!counting_) {
    apply_plain(record, selection, time);
    return;
  }
  // A record of the hour last found covered shares its hours: they need no working out.
  if (covered_ && covered_selection_ == selection && hour_finder_.in_last_hour(stamp_)) {
    // covered_hours_ needs no comparison here: each time the finder works out new hours, covered_
    // is either cleared before or checked and renewed after, so while it is true the finder's last
    // hour is the covered one.
    apply_plain(record, selection, time);
    return;
  }
  const RecordHours hours = hour_finder_.hours_of(stamp_, day_J_number_);
  // Equal masks ask for the same bits, so the earlier check still answers for this record even
  // though its hour was not recognised as the last one.
  if (covered_ && covered_hours_ == hours && covered_selection_ == selection) {
    apply_plain(record, selection, time);
    return;
  }
  // The record is applied before the check, so its own readings count towards covering the hour. A
  // station whose cell stays missing keeps windows_hold false, and the following records go on
  // counting until a reading turns up or the hour ends.
  apply_each<true>(record, selection, time, hours);
  covered_ = windows_hold(selection, hours);
  covered_hours_ = hours;
  covered_selection_ = selection;
}

// Translates the selection into the hour bits that each window should hold, then asks every
// station. A window the selection does not feed wants 0, which any mask holds, so it cannot keep
// the hour uncovered.
bool Accumulators::windows_hold(const Selection& selection, const RecordHours& hours) const {
  const Target hgp = selection.humidity_gust_pressure;
  const WindowHours wanted{
      selection.min_temperature == Target::JP1,
      selection.min_temperature == Target::JP1 ? hours.TempMinJP1 : hours.TempMinJ,
      selection.max_temperature ? hours.TempMaxJ : 0, hgp == Target::JP1,
      hgp == Target::JP1 ? hours.HumGustPressureJP1
      : hgp == Target::J ? hours.HumGustPressureJ
                         : 0};
  for (std::size_t n = 0; n < kinds_.size(); ++n) {
    if (!station_holds(n, wanted)) return false;
  }
  return true;
}

bool Accumulators::station_holds(std::size_t n, const WindowHours& wanted) const {
  // All bits of `hour` must be in the mask: mask 0110 holds hour 0100, as their AND is 0100, but
  // not hour 1000, where it is 0. Hour 0 is held by every mask.
  const auto holds = [](HourMask mask, HourMask hour) { return (mask & hour) == hour; };
  const DayCoverage& j = day_J_[n].coverage;
  const DayJP1Coverage& jp1 = day_JP1_[n].coverage;
  const HourMask hgp = wanted.humidity_gust_pressure;
  const auto window_held = [&](Reading reading) {
    switch (reading) {
      case Reading::Temperature:
        // A temperature cell feeds two windows, the minimum of either day and the maximum of day
        // J, and both must have the hour.
        return holds(wanted.min_JP1 ? jp1.TempMin : j.TempMin, wanted.min_temperature) &&
               holds(j.TempMax, wanted.max_temperature);
      case Reading::Rain:
        // Rain is counted under the maximum's hours, so it is checked against those and not
        // against a window of its own.
        return holds(j.Pluie, wanted.max_temperature);
      case Reading::Humidity:
        return holds(wanted.hgp_JP1 ? jp1.Hum : j.Hum, hgp);
      case Reading::Gust:
        return holds(wanted.hgp_JP1 ? jp1.Raf : j.Raf, hgp);
      case Reading::Pressure:
        break;
    }
    return holds(wanted.hgp_JP1 ? jp1.BarSea : j.BarSea, hgp);
  };
  bool held = true;
  // Only the readings that the station's kind has are asked about; a mask for a sensor it lacks
  // stays empty and would otherwise block coverage for good.
  for_each_reading(kinds_[n], [&](Reading reading, std::size_t) {
    if (!window_held(reading)) held = false;
  });
  return held;
}

template <bool kCountCoverage>
inline void Accumulators::apply_each(const Record& record, const Selection& selection,
                                     std::string_view time, const RecordHours& hours) {
  // The two trailing zeros are the hours for the minimum and for humidity, gust and pressure; they
  // are filled in below only when coverage is counted, once per record and not once per reading.
  Application application{
      record, station_arrays(), record.found_readings(), selection, time, record_number_, hours, 0,
      0};
  if constexpr (kCountCoverage) {
    application.min_temperature_hour =
        selection.min_temperature == Target::JP1 ? hours.TempMinJP1 : hours.TempMinJ;
    application.humidity_gust_pressure_hour = selection.humidity_gust_pressure == Target::JP1
                                                  ? hours.HumGustPressureJP1
                                                  : hours.HumGustPressureJ;
  }
  const StationArrays& stations = application.stations;
  // The hot loop: each reading's update is inlined into it, and the kind's and the phase's tests
  // fold away, as in a loop written out for each kind.
  for (std::size_t n = 0; n < stations.count; ++n) {
    for_each_reading(stations.kinds[n], [&](Reading reading, std::size_t offset) {
      // Tested before the cell is read, so a bad cell in a column this phase does not use cannot
      // end the run here.
      if (!selection_reads(selection, reading)) return;
      apply_reading<kCountCoverage>(reading, n, stations.columns[n] + offset, application);
    });
  }
}

template <Selection kSelection>
void Accumulators::apply_fixed(const Record& record, std::string_view time) {
  // The empty hours are never looked at, since each use of them sits behind kCountCoverage.
  apply_each<false>(record, kSelection, time, {});
}

// In a loop made for one phase every test of the selection goes one way.
void Accumulators::apply_plain(const Record& record, const Selection& selection,
                               std::string_view time) {
  // The chain only chooses a specialised loop. A selection equal to none of these gets the general
  // loop below, with the same results, so a new phase works without an entry here.
  if (selection == kLeadIn) return apply_fixed<kLeadIn>(record, time);
  if (selection == kFirstNight) return apply_fixed<kFirstNight>(record, time);
  if (selection == kDay) return apply_fixed<kDay>(record, time);
  if (selection == kEvening) return apply_fixed<kEvening>(record, time);
  if (selection == kNight) return apply_fixed<kNight>(record, time);
  apply_each<false>(record, selection, time, {});
}

template <bool kCountCoverage>
inline void Accumulators::apply_reading(Reading reading, std::size_t n, std::size_t column,
                                        const Application& application) {
  const double value = application.found.reading(application.record, column);
  const Selection& selection = application.selection;
  switch (reading) {
    case Reading::Temperature:
      apply_temperature<kCountCoverage>(n, value, application);
      return;
    case Reading::Rain: {
      DayJSet& j = application.stations.day_J[n];
      // Rain is neither summed nor compared: the latest record wins. After 1.2 and 1.4 the day
      // holds 1.4, and a missing cell next puts the sentinel back, though the hours already
      // counted stay in the mask.
      j.PluieJour = std::isnan(value) ? kSentinelValue : value;
      j.PluieJour_record = application.number;
      if constexpr (kCountCoverage) {
        j.coverage.Pluie |= hour_if_read(value, application.hours.TempMaxJ);
      }
      return;
    }
    case Reading::Humidity:
    case Reading::Gust:
    case Reading::Pressure:
      break;
  }
  // Only humidity, gust and pressure get here, and they share one target day, so a single lookup
  // serves all three branches.
  const HumidityGustPressure set =
      humidity_gust_pressure(application.stations, n, selection.humidity_gust_pressure);
  const HourMask hour = application.humidity_gust_pressure_hour;
  if (reading == Reading::Humidity) {
    update_min(set.humidity_min, value, application.time, application.number);
    update_max(set.humidity_max, value, application.time, application.number);
    if constexpr (kCountCoverage) set.humidity_hours |= hour_if_read(value, hour);
  } else if (reading == Reading::Gust) {
    update_max(set.gust_max, value, application.time, application.number);
    if constexpr (kCountCoverage) set.gust_hours |= hour_if_read(value, hour);
  } else {
    update_min(set.pressure_min, value, application.time, application.number);
    update_max(set.pressure_max, value, application.time, application.number);
    if constexpr (kCountCoverage) set.pressure_hours |= hour_if_read(value, hour);
  }
}

// The minimum goes to day J or the next day as the selection says, while the maximum, when the
// phase takes it, can only be day J's.
template <bool kCountCoverage>
inline void Accumulators::apply_temperature(std::size_t n, double temperature,
                                            const Application& application) {
  const Selection& selection = application.selection;
  DayJSet& j = application.stations.day_J[n];
  const bool min_JP1 = selection.min_temperature == Target::JP1;
  update_min(min_JP1 ? application.stations.day_JP1[n].TempMinJP1 : j.TempMinJ, temperature,
             application.time, application.number);
  if (selection.max_temperature)
    update_max(j.TempMaxJ, temperature, application.time, application.number);
  if constexpr (kCountCoverage) {
    (min_JP1 ? application.stations.day_JP1[n].coverage.TempMin : j.coverage.TempMin) |=
        hour_if_read(temperature, application.min_temperature_hour);
    if (selection.max_temperature) {
      j.coverage.TempMax |= hour_if_read(temperature, application.hours.TempMaxJ);
      const HourMask hour = application.hours.TempMaxJ;
      // When the phase reads rain, apply_reading counts its hour itself. The test for hour 0 is
      // needed because any mask ANDed with 0 gives 0, which would probe the cell on every record.
      // With Pluie 0011 and hour 0100 the cell is probed; once a reading makes it 0111, later
      // records of that hour skip it.
      if (!selection.rain && hour != 0 && (j.coverage.Pluie & hour) == 0) {
        probe_rain(n, application.record, application.hours);
      }
    }
  }
}

// Rain belongs to the maximum's window, though only the night reads its cell. In the day and
// the evening the phase does not cut it: it is looked at only while its hour is not yet covered,
// so an hour whose first record carries rain costs one look.
void Accumulators::probe_rain(std::size_t n, const Record& record, const RecordHours& hours) {
  // Sets the hour's bit only; PluieJour keeps its value, and an unreadable cell counts as no
  // reading.
  if (carries_reading(record, columns_[n] + kRainOffset)) {
    day_J_[n].coverage.Pluie |= hours.TempMaxJ;
  }
}

// Columns come station by station, each one being the station's own column plus the reading's
// offset within its kind.
template <class Wanted>
std::vector<std::size_t> Accumulators::columns_where(Wanted wanted) const {
  std::vector<std::size_t> columns;
  for (std::size_t n = 0; n < kinds_.size(); ++n) {
    for_each_reading(kinds_[n], [&](Reading reading, std::size_t offset) {
      if (wanted(reading)) columns.push_back(columns_[n] + offset);
    });
  }
  return columns;
}

std::vector<std::size_t> Accumulators::columns_read() const {
  return columns_where([](Reading) { return true; });
}

// Uses the same test as apply_each, so the list matches the cells its loop reads. The rain cell
// that probe_rain may look at besides is not added for it.
std::vector<std::size_t> Accumulators::columns_read(const Selection& selection) const {
  return columns_where([&](Reading reading) { return selection_reads(selection, reading); });
}

// Resets the value alone; the rain's hours are restarted by start_TempMaxJ.
void Accumulators::clear_PluieJour() {
  for (std::size_t n = 0; n < day_J_.size(); ++n) {
    if (gives(kinds_[n], Quantity::Rain)) day_J_[n].PluieJour = kSentinelValue;
  }
}

// The maximum temperature and the rain are not carried over, because the next day's set has
// neither: they keep their old values until start_TempMaxJ and clear_PluieJour or a new rain
// reading replace them. Day J's results must therefore be taken before this call.
void Accumulators::roll_over() {
  // Day J's masks are replaced below and the day number changes, so hours found covered before say
  // nothing about the new day.
  covered_ = false;
  for (std::size_t n = 0; n < day_J_.size(); ++n) {
    DayJSet& j = day_J_[n];
    const DayJP1Set& jp1 = day_JP1_[n];
    j.TempMinJ = jp1.TempMinJP1;
    j.HumMinJ = jp1.HumMinJP1;
    j.HumMaxJ = jp1.HumMaxJP1;
    j.RafMaxJ = jp1.RafMaxJP1;
    j.BarSeaMinJ = jp1.BarSeaMinJP1;
    j.BarSeaMaxJ = jp1.BarSeaMaXJP1;
    j.coverage.TempMin = jp1.coverage.TempMin;
    j.coverage.Hum = jp1.coverage.Hum;
    j.coverage.Raf = jp1.coverage.Raf;
    j.coverage.BarSea = jp1.coverage.BarSea;
  }
  // Has to move together with the sets: if J was day 100, the values just copied belong to day
  // 101, and hours worked out against 100 would set the wrong bits.
  ++day_J_number_;
}

// Minimum and maximum of humidity, and likewise of pressure, report the same coverage, as one cell
// feeds both.
DayValue day_value(const DayJSet& day, Quantity quantity) {
  const DayCoverage& c = day.coverage;
  switch (quantity) {
    case Quantity::TempMin:
      return {day.TempMinJ.value, day.TempMinJ.time, c.TempMin, day.TempMinJ.record};
    case Quantity::TempMax:
      return {day.TempMaxJ.value, day.TempMaxJ.time, c.TempMax, day.TempMaxJ.record};
    case Quantity::HumMin:
      return {day.HumMinJ.value, day.HumMinJ.time, c.Hum, day.HumMinJ.record};
    case Quantity::HumMax:
      return {day.HumMaxJ.value, day.HumMaxJ.time, c.Hum, day.HumMaxJ.record};
    case Quantity::GustMax:
      return {day.RafMaxJ.value, day.RafMaxJ.time, c.Raf, day.RafMaxJ.record};
    case Quantity::Rain:
      // Rain has no time, and its record is the last one applied, even if that cell was missing
      // and the value is the sentinel.
      return {day.PluieJour, {}, c.Pluie, day.PluieJour_record};
    case Quantity::PressureMin:
      return {day.BarSeaMinJ.value, day.BarSeaMinJ.time, c.BarSea, day.BarSeaMinJ.record};
    case Quantity::PressureMax:
      return {day.BarSeaMaxJ.value, day.BarSeaMaxJ.time, c.BarSea, day.BarSeaMaxJ.record};
  }
  // Reached only by a quantity that matches no case; it then reads as missing, with no hours and
  // record 0.
  return {kSentinelValue, kSentinelTime, 0, 0};
}

}  // namespace tavrolin
