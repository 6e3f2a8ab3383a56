#pragma once

// What a station of each kind reads, the one description of the kinds: the readings of its
// record's cells (at which offset from its column), the daily quantities the summary and the
// report give of them, and how each quantity is named and shown. The walk, the checks, the
// summary's captions, the report's daily values, tables, page and workbook, the history and the
// store all read it; none of them lists a kind's quantities again.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "base/day_windows.hpp"
#include "export/units.hpp"

namespace tavrolin {

enum class StationKind { ISS, AGR, INT, BAR };
inline constexpr std::size_t kKindCount = 4;

// What a station's cell holds.
enum class Reading { Temperature, Humidity, Gust, Rain, Pressure };

// Offsets of a station's readings from its column index.
inline constexpr std::size_t kTemperatureOffset = 0;
inline constexpr std::size_t kHumidityOffset = 1;
inline constexpr std::size_t kGustOffset = 18;
inline constexpr std::size_t kRainOffset = 26;
inline constexpr std::size_t kPressureOffset = 0;

// The daily values the summary gives of the readings.
enum class Quantity { TempMin, TempMax, HumMin, HumMax, GustMax, Rain, PressureMin, PressureMax };
inline constexpr std::size_t kQuantityCount = 8;

// A column's captions in the summary's three caption rows, each a cell of six characters.
struct ColumnCaption {
  std::string_view quantity;  // Ligne2
  std::string_view extreme;   // Ligne3
  std::string_view unit;      // Ligne4
};

struct QuantityDescription {
  std::string_view name;  // "temp_min": the tables', the page's and the store's code
  Reading reading;        // the reading it is taken of
  DayWindow window;       // the window it is taken over
  // Whether it comes with the clock time it was read at: the rain is the whole day's.
  bool timed;
  std::string_view unit;         // "°C", as the report shows it
  std::string_view short_name;   // "Tn": the workbook's caption, before its unit
  ColumnCaption value_caption;   // the summary's captions of its value
  ColumnCaption time_caption{};  // and of its time, when timed
};

// By Quantity.
inline constexpr std::array<QuantityDescription, kQuantityCount> kQuantities{{
    {.name = "temp_min",
     .reading = Reading::Temperature,
     .window = kTempMinWindow,
     .timed = true,
     .unit = kCelsius,
     .short_name = "Tn",
     .value_caption = {" Temp ", " Min  ", "deg C."},
     .time_caption = {" Heure", " Temp ", "  Min "}},
    {.name = "temp_max",
     .reading = Reading::Temperature,
     .window = kTempMaxWindow,
     .timed = true,
     .unit = kCelsius,
     .short_name = "Tx",
     .value_caption = {" Temp ", " Max  ", "deg C."},
     .time_caption = {" Heure", " Temp ", "  Max "}},
    {.name = "hum_min",
     .reading = Reading::Humidity,
     .window = kUtcDayWindow,
     .timed = true,
     .unit = kPercent,
     .short_name = "RHn",
     .value_caption = {" Hum  ", " Min  ", "  %   "},
     .time_caption = {" Heure", " Hum  ", " Min  "}},
    {.name = "hum_max",
     .reading = Reading::Humidity,
     .window = kUtcDayWindow,
     .timed = true,
     .unit = kPercent,
     .short_name = "RHx",
     .value_caption = {" Hum  ", " Max  ", "  %   "},
     .time_caption = {" Heure", " Hum  ", " Max  "}},
    {.name = "gust_max",
     .reading = Reading::Gust,
     .window = kUtcDayWindow,
     .timed = true,
     .unit = kKilometresPerHour,
     .short_name = "Gust",
     .value_caption = {" Raf  ", " Max  ", " km/h "},
     .time_caption = {" Heure", " Raf  ", " Max  "}},
    {.name = "rain",
     .reading = Reading::Rain,
     .window = kRainWindow,
     .timed = false,
     .unit = kMillimetres,
     .short_name = "Rain",
     .value_caption = {" Pluie", " Jour ", "  mm  "}},
    {.name = "pressure_min",
     .reading = Reading::Pressure,
     .window = kUtcDayWindow,
     .timed = true,
     .unit = kHectopascals,
     .short_name = "Pn",
     .value_caption = {"BarMer", " Min  ", " hPa  "},
     .time_caption = {" Heure", "BarMer", " Min  "}},
    {.name = "pressure_max",
     .reading = Reading::Pressure,
     .window = kUtcDayWindow,
     .timed = true,
     .unit = kHectopascals,
     .short_name = "Px",
     .value_caption = {"BarMer", " Max  ", " hPa  "},
     .time_caption = {" Heure", "BarMer", " Max  "}},
}};

constexpr const QuantityDescription& quantity_description(Quantity quantity) {
  return kQuantities[static_cast<std::size_t>(quantity)];
}

// "temp_min", "temp_max", "hum_min", "hum_max", "gust_max", "rain", "pressure_min",
// "pressure_max".
constexpr std::string_view quantity_name(Quantity quantity) {
  return quantity_description(quantity).name;
}

// A reading of a station's record: which, and at which offset from the station's column.
struct ReadingCell {
  Reading reading;
  std::size_t offset;
};

inline constexpr std::array kIssReadings = {ReadingCell{Reading::Temperature, kTemperatureOffset},
                                            ReadingCell{Reading::Humidity, kHumidityOffset},
                                            ReadingCell{Reading::Gust, kGustOffset},
                                            ReadingCell{Reading::Rain, kRainOffset}};
inline constexpr std::array kBarReadings = {ReadingCell{Reading::Pressure, kPressureOffset}};
// The summary's column order of each kind's quantities.
inline constexpr std::array kIssQuantities = {Quantity::TempMin, Quantity::TempMax,
                                              Quantity::HumMin,  Quantity::HumMax,
                                              Quantity::GustMax, Quantity::Rain};
inline constexpr std::array kBarQuantities = {Quantity::PressureMin, Quantity::PressureMax};

struct KindDescription {
  // The kind as the station line's cell begins with it and as the tables name it: "ISS".
  std::string_view text;
  // What it gives, as the page's list of stations says it.
  std::string_view gives;
  // Its readings, in the order a record's cells are read for it: of two bad cells the first one
  // read ends the run.
  std::span<const ReadingCell> readings;
  // Its daily quantities, in the summary's order.
  std::span<const Quantity> quantities;
};

// By StationKind: AGR and INT stations give nothing.
inline constexpr std::array<KindDescription, kKindCount> kKinds{{
    {"ISS", "temperature, humidity, gust, rain", kIssReadings, kIssQuantities},
    {"AGR", {}, {}, {}},
    {"INT", {}, {}, {}},
    {"BAR", "sea-level pressure", kBarReadings, kBarQuantities},
}};

// The most quantities a station of any kind gives.
inline constexpr std::size_t kMostQuantities = [] {
  std::size_t most = 0;
  for (const KindDescription& kind : kKinds) most = std::max(most, kind.quantities.size());
  return most;
}();

constexpr const KindDescription& kind_description(StationKind kind) {
  return kKinds[static_cast<std::size_t>(kind)];
}

// "ISS", "AGR", "INT", "BAR".
constexpr std::string_view kind_text(StationKind kind) {
  return kind_description(kind).text;
}

// The quantities a station of the kind gives: six for ISS, two for BAR, none for AGR and INT.
constexpr std::span<const Quantity> quantities_of(StationKind kind) {
  return kind_description(kind).quantities;
}

// Whether a station of the kind gives the quantity.
constexpr bool gives(StationKind kind, Quantity quantity) {
  return std::ranges::any_of(quantities_of(kind), [&](Quantity q) { return q == quantity; });
}

namespace detail {
// The I-th reading of `Kind`, a constant of its own.
template <StationKind Kind, std::size_t I>
inline constexpr ReadingCell kReadingCell = kind_description(Kind).readings[I];

// Each reading of `Kind` handed over as constants, so that the walk's loop over a record's
// readings, compiled for each kind, has no loop of its own and its tests of the reading fold
// away.
template <StationKind Kind, class OnReading, std::size_t... I>
constexpr void for_each_reading_of(OnReading& on_reading, std::index_sequence<I...> /*indices*/) {
  (on_reading(kReadingCell<Kind, I>.reading, kReadingCell<Kind, I>.offset), ...);
}

template <StationKind Kind, class OnReading>
constexpr void for_each_reading_of(OnReading& on_reading) {
  for_each_reading_of<Kind>(on_reading,
                            std::make_index_sequence<kind_description(Kind).readings.size()>{});
}
}  // namespace detail

// Calls `on_reading(reading, offset)` for each reading a station of `kind` gives, in the order a
// record's cells are read for it. Whatever reads a station's cells goes through it.
template <class OnReading>
constexpr void for_each_reading(StationKind kind, OnReading on_reading) {
  switch (kind) {
    case StationKind::ISS:
      return detail::for_each_reading_of<StationKind::ISS>(on_reading);
    case StationKind::AGR:
      return detail::for_each_reading_of<StationKind::AGR>(on_reading);
    case StationKind::INT:
      return detail::for_each_reading_of<StationKind::INT>(on_reading);
    case StationKind::BAR:
      return detail::for_each_reading_of<StationKind::BAR>(on_reading);
  }
}

}  // namespace tavrolin
