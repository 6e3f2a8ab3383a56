/*
 * Writes a month of modelled weather as semicolon-separated text: header lines, then one record
 * per interval. write_export checks the options, writes the header, runs the models up to the
 * month's start without output, then ticks through the month. The caption, unit and record lines
 * walk the same cell tables, which keeps their columns aligned. All text passes through one buffer
 * that checks no bounds and relies on a computed longest line.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "samplegen/samplegen.hpp"
#include "samplegen/weather.hpp"

namespace tavrolin::samplegen {
namespace {

using detail::Readings;

constexpr std::string_view kMissing = "----";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kFlushSize = std::size_t{1} << 20;

enum class Format { Tenths, Whole };
// First and Second depend on the station's kind: temperature and humidity for ISS, the two
// pressures for BAR.
enum class Field { First, Second, DewPoint, Wind, WindDir, Gust, Rain };

// One filled cell of a station's group; the group's other cells stay empty.
struct CellSpec {
  int offset;
  Field field;
  Format format;
  std::string_view caption;
  std::string_view unit;
};

// Offsets must rise within each table and stay below cells_of for the kind. The writers pass over
// a group once with a single cursor, so an entry out of order would never match and would block
// those after it.
constexpr CellSpec kIssCells[] = {
    {0, Field::First, Format::Tenths, "Temp", "deg C"},
    {1, Field::Second, Format::Whole, "Hum", "%"},
    {2, Field::DewPoint, Format::Tenths, "Rosee", "deg C"},
    {16, Field::Wind, Format::Tenths, "Vent", "km/h"},
    {17, Field::WindDir, Format::Whole, "Dir", "deg"},
    {18, Field::Gust, Format::Tenths, "Rafale", "km/h"},
    {26, Field::Rain, Format::Tenths, "Pluie", "mm"},
};
constexpr CellSpec kBarCells[] = {
    {0, Field::First, Format::Tenths, "Bar mer", "hPa"},
    {1, Field::Second, Format::Tenths, "Bar station", "hPa"},
};
constexpr CellSpec kAgrCells[] = {
    {0, Field::First, Format::Tenths, "T sol", "deg C"},
    {1, Field::Second, Format::Whole, "Tensio", "cb"},
};
constexpr CellSpec kIntCells[] = {
    {0, Field::First, Format::Tenths, "T int", "deg C"},
    {1, Field::Second, Format::Whole, "Hum int", "%"},
};

std::span<const CellSpec> cells_for(Kind kind) {
  switch (kind) {
    case Kind::ISS:
      return {kIssCells, std::size(kIssCells)};
    case Kind::BAR:
      return {kBarCells, std::size(kBarCells)};
    case Kind::AGR:
      return {kAgrCells, std::size(kAgrCells)};
    case Kind::INT:
      return {kIntCells, std::size(kIntCells)};
  }
  return {};
}

double field_value(const Readings& r, Field field) {
  switch (field) {
    case Field::First:
      return r.first;
    case Field::Second:
      return r.second;
    case Field::DewPoint:
      return r.dew_point;
    case Field::Wind:
      return r.wind;
    case Field::WindDir:
      return r.wind_dir;
    case Field::Gust:
      return r.gust;
    case Field::Rain:
      return r.rain;
  }
  return 0.0;
}

// Collects the text in one large block and hands it to the stream a megabyte at a time, since a
// stream write per cell would dominate the run.
class OutputBuffer {
 public:
  // end_line empties the block at kFlushSize, so a line starts with fewer bytes than that in use
  // and has at least `longest_line` bytes of room. The put methods rely on this and check nothing,
  // so the bound must hold for header lines too.
  OutputBuffer(std::ostream& out, std::size_t longest_line)
      : out_(out), data_(kFlushSize + longest_line) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  ~OutputBuffer() = default;

  void put(char c) { data_[used_++] = c; }
  void put(std::string_view text) {
    text.copy(data_.data() + used_, text.size());
    used_ += text.size();
  }
  void put_integer(long long value) {
    const auto result = std::to_chars(data_.data() + used_, data_.data() + data_.size(), value);
    used_ = static_cast<std::size_t>(result.ptr - data_.data());
  }
  // One decimal, rounded half away from zero, never "-0.0".
  void put_tenths(double value) {
    // The sign is tested after rounding: -0.04 becomes 0 tenths and prints "0.0", while -12.34
    // becomes -123 and prints "-12.3".
    long long tenths = std::llround(value * 10.0);
    if (tenths < 0) {
      put('-');
      tenths = -tenths;
    }
    put_integer(tenths / 10);
    put('.');
    put(static_cast<char>('0' + tenths % 10));
  }
  void put_two_digits(int value) {
    put(static_cast<char>('0' + value / 10 % 10));
    put(static_cast<char>('0' + value % 10));
  }
  // Called after each line, so a line never overruns the block.
  void end_line() {
    put(kLineEnd);
    if (used_ >= kFlushSize) flush();
  }
  void flush() {
    out_.write(data_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }

 private:
  std::ostream& out_;
  std::vector<char> data_;
  std::size_t used_ = 0;
};

std::size_t cell_count(const std::vector<StationSpec>& stations) {
  // Starts at 1 for the date cell at the head of the line.
  std::size_t count = 1;
  for (const auto& s : stations) count += static_cast<std::size_t>(cells_of(s.kind));
  return count;
}

// An upper bound for header and record lines alike. Each cell counts 24 characters and its
// separator, names and ids are added in full because the caller chooses them, and 256 leaves room
// for the fixed texts. One ISS and one BAR make 30 cells, so 1006 bytes plus the names and ids.
// Longer fixed texts or cells need a larger bound.
std::size_t longest_line(const Options& options) {
  std::size_t names = 0;
  for (const auto& s : options.stations) names += s.name.size() + s.id.size();
  // No generated cell is longer than 24 characters.
  return 256 + names + 25 * cell_count(options.stations);
}

void put_station_line(OutputBuffer& out, const std::vector<StationSpec>& stations) {
  for (const auto& s : stations) {
    out.put(';');
    out.put(s.name);
    out.put(';');
    out.put(s.id);
    // Name and id fill the first two cells of the group, so padding starts at 2; an ISS gets 2 +
    // 25 = 27 separators, as in the other lines.
    for (int i = 2; i < cells_of(s.kind); ++i) out.put(';');
  }
  out.end_line();
}

// A header line with `first` in cell 0 and, per station, the chosen text of each filled cell.
void put_caption_line(OutputBuffer& out, const std::vector<StationSpec>& stations,
                      std::string_view first, bool units) {
  out.put(first);
  for (const auto& s : stations) {
    const auto layout = cells_for(s.kind);
    // Index of the next filled cell in the layout; it moves on only when its offset is reached,
    // and the other cells get just their separator.
    std::size_t next = 0;
    for (int offset = 0; offset < cells_of(s.kind); ++offset) {
      out.put(';');
      if (next < layout.size() && layout[next].offset == offset) {
        out.put(units ? layout[next].unit : layout[next].caption);
        ++next;
      }
    }
  }
  out.end_line();
}

void put_month_year(OutputBuffer& out, int month, int year) {
  out.put_two_digits(month);
  out.put('/');
  out.put_integer(year);
}

// Seven lines come before the first record: stations, captions, units, then four notes about the
// site, month, interval and clock.
void put_header(OutputBuffer& out, const Options& options) {
  put_station_line(out, options.stations);
  put_caption_line(out, options.stations, "Date Heure", false);
  put_caption_line(out, options.stations, "dd/mm/yyyy hh:nn", true);
  out.put("Site;Quarn");
  out.end_line();
  out.put("Mois;");
  put_month_year(out, options.month, options.year);
  out.end_line();
  out.put("Intervalle (s);");
  out.put_integer(options.interval_seconds);
  out.end_line();
  out.put("Heure;legale (UTC+1 hiver, UTC+2 ete)");
  out.end_line();
}

void put_stamp(OutputBuffer& out, std::int64_t utc_seconds, bool with_seconds) {
  // Ticks run in UTC but stamps show legal time, so the hour from 02:00 appears twice on the
  // October change and is absent on the March one.
  const CivilTime t = civil_from_seconds(utc_to_legal(utc_seconds));
  out.put_two_digits(t.day);
  out.put('/');
  out.put_two_digits(t.month);
  out.put('/');
  out.put_two_digits(t.year / 100);
  out.put_two_digits(t.year % 100);
  out.put(' ');
  out.put_two_digits(t.hour);
  out.put(':');
  out.put_two_digits(t.minute);
  if (with_seconds) {
    out.put(':');
    out.put_two_digits(t.second);
  }
}

// Rain totals carry over from tick to tick, so warm_up must run before the first tick, and ticks
// must follow in rising time. Station, model and readings share one index.
class RecordWriter {
 public:
  // Jitter, missing readings and gaps draw from generators with seeds of their own, so another
  // missing rate changes neither the weather nor which records are left out.
  explicit RecordWriter(const Options& options)
      : options_(options),
        regional_(options.seed),
        jitter_(detail::mix(options.seed, 11)),
        missing_(detail::mix(options.seed, 12)),
        gaps_(detail::mix(options.seed, 13)) {
    for (std::size_t i = 0; i < options.stations.size(); ++i) {
      models_.emplace_back(options.stations[i].kind, options.seed, static_cast<int>(i));
    }
    readings_.resize(options.stations.size());
  }

  // A gauge's daily total runs from 06 UTC, so a file starting at midnight already shows the rain
  // since then; modelling those unwritten ticks keeps the totals continuous across files.
  void warm_up(std::int64_t first_utc) {
    // A separate generator leaves jitter_ untouched, so the month's own draws do not depend on how
    // many ticks the warm-up takes.
    detail::SplitMix64 jitter(detail::mix(options_.seed, 14));
    // A winter month starts at 23:00 UTC of the day before, so the warm-up covers the 17 hours
    // since 06 UTC: 102 ticks at 600 seconds.
    const std::int64_t since = detail::rain_day_start(first_utc);
    for (std::int64_t t = since; t < first_utc; t += options_.interval_seconds) {
      const detail::RegionalWeather w = regional_.at(t);
      for (auto& model : models_) model.at(t, w, options_.interval_seconds, jitter);
    }
  }

  // Every tick is modelled, written or not, so gaps leave the weather around them unchanged.
  void tick(OutputBuffer& out, std::int64_t utc_seconds) {
    const detail::RegionalWeather w = regional_.at(utc_seconds);
    for (std::size_t i = 0; i < models_.size(); ++i) {
      readings_[i] = models_[i].at(utc_seconds, w, options_.interval_seconds, jitter_);
    }
    // A gap drops the whole record, stamp included, whereas a missing reading keeps its cell and
    // shows kMissing.
    if (options_.gap_rate > 0.0 && gaps_.uniform() < options_.gap_rate) return;

    // Months start on a whole minute, so seconds matter only when the interval is not a multiple
    // of 60: 600 leaves them out, 90 shows them.
    put_stamp(out, utc_seconds, options_.interval_seconds % 60 != 0);
    for (std::size_t i = 0; i < models_.size(); ++i) put_station(out, i);
    out.end_line();
  }

 private:
  void put_station(OutputBuffer& out, std::size_t index) {
    const Kind kind = options_.stations[index].kind;
    const auto layout = cells_for(kind);
    std::size_t next = 0;
    for (int offset = 0; offset < cells_of(kind); ++offset) {
      out.put(';');
      if (next < layout.size() && layout[next].offset == offset) {
        put_reading(out, layout[next], readings_[index]);
        ++next;
      }
    }
  }

  void put_reading(OutputBuffer& out, const CellSpec& cell, const Readings& r) {
    // Drawn once per filled cell of a written record; with a rate of 0 nothing is drawn.
    if (options_.missing_rate > 0.0 && missing_.uniform() < options_.missing_rate) {
      out.put(kMissing);
      return;
    }
    const double value = field_value(r, cell.field);
    if (cell.format == Format::Whole) {
      out.put_integer(std::llround(value));
    } else {
      out.put_tenths(value);
    }
  }

  // Held by reference, so the options must outlive the writer.
  const Options& options_;
  detail::RegionalModel regional_;
  detail::SplitMix64 jitter_, missing_, gaps_;
  std::vector<detail::StationModel> models_;
  std::vector<Readings> readings_;
};

void check(const Options& options) {
  if (options.month < 1 || options.month > 12) throw std::invalid_argument("month out of 1-12");
  // put_stamp writes the year as two pairs of digits, which fits four-digit years only.
  if (options.year < 1000 || options.year > 9999) {
    throw std::invalid_argument("year must have four digits");
  }
  // With a step of 0 or less the loops over time would not end.
  if (options.interval_seconds < 1) throw std::invalid_argument("interval must be positive");
  // Written as negated ranges so that NaN, which fails every comparison, is rejected as well.
  if (!(options.missing_rate >= 0.0 && options.missing_rate <= 1.0) ||
      !(options.gap_rate >= 0.0 && options.gap_rate <= 1.0)) {
    throw std::invalid_argument("rates must lie in 0-1");
  }
}

}  // namespace

int cells_of(Kind kind) {
  // Must exceed the last offset in the kind's table: 26 for ISS, 1 for the others.
  return kind == Kind::ISS ? 27 : 2;
}

std::vector<StationSpec> station_mix(int iss, int bar, int other) {
  std::vector<StationSpec> stations;
  for (int i = 1; i <= iss; ++i) stations.push_back(make_station(Kind::ISS, i));
  for (int i = 1; i <= bar; ++i) stations.push_back(make_station(Kind::BAR, i));
  for (int i = 1; i <= other; ++i) {
    // Odd places become AGR and even ones INT, each numbered on its own: three others give AGR 01,
    // INT 01 and AGR 02.
    stations.push_back(make_station(i % 2 == 1 ? Kind::AGR : Kind::INT, (i + 1) / 2));
  }
  return stations;
}

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::ISS:
      return "ISS";
    case Kind::BAR:
      return "BAR";
    case Kind::AGR:
      return "AGR";
    case Kind::INT:
      return "INT";
  }
  return "";
}

StationSpec make_station(Kind kind, int number) {
  // Each kind has its own block of a thousand ids, so ids stay distinct between kinds while
  // numbers stay below 1000.
  const int base = 1000 * (static_cast<int>(kind) + 1);
  std::string n = std::to_string(number);
  if (n.size() < 2) n.insert(0, 1, '0');
  return StationSpec{kind, std::string(kind_name(kind)) + " " + n, std::to_string(base + number)};
}

std::int64_t month_start_utc(int year, int month) {
  // Months begin at legal midnight: March 2024 starts on 29 February at 23:00 UTC, April on 31
  // March at 22:00 UTC. March thus lasts 743 hours, or 4458 ticks of 600 seconds.
  return legal_to_utc_first(CivilTime{year, month, 1, 0, 0, 0});
}

std::int64_t month_end_utc(int year, int month) {
  return month == 12 ? month_start_utc(year + 1, 1) : month_start_utc(year, month + 1);
}

void write_export(std::ostream& out, const Options& options) {
  check(options);
  OutputBuffer buffer(out, longest_line(options));
  put_header(buffer, options);

  RecordWriter records(options);
  const std::int64_t start = month_start_utc(options.year, options.month);
  // The end is exclusive; one at or before the start leaves a file with only the header.
  const std::int64_t end = options.end_utc.value_or(month_end_utc(options.year, options.month));
  records.warm_up(start);
  for (std::int64_t t = start; t < end; t += options.interval_seconds) {
    records.tick(buffer, t);
  }
  // The buffer does not flush itself when destroyed, so without this call the last partial block
  // would be lost.
  buffer.flush();
  out.flush();
}

}  // namespace tavrolin::samplegen
