#include "report/quality.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "base/calendar.hpp"
#include "base/day_windows.hpp"
#include "base/instant.hpp"
#include "base/record_time.hpp"
#include "summary/format.hpp"

namespace tavrolin {

namespace {

// The UTC minutes of the window a daily value of day `day_start` (its 00 UTC) is taken over.
struct Window {
  std::int64_t from = 0, to = 0;
};

Window window_of(Quantity quantity, std::int64_t day_start) {
  const DayWindow& window = day_window_of(quantity);
  return {day_start + window.start.count(), day_start + window.end().count()};
}

// A date that can't be read gives 0, the start of 1970.
std::int64_t day_start_of(std::string_view date) {
  const auto read = read_date_time(std::string(date) + " 00:00");
  return read ? seconds_since_1970(*read) / 60 : 0;
}

// The finding about the reading of a record, found among the record's findings (they are in file
// order, one per reading); nullptr when it passed.
const QcFinding* finding_of(std::span<const QcFinding> findings, std::uint64_t record,
                            std::size_t station, Reading reading) {
  // equal_range compares a finding with a bare record number in both orders, hence the two
  // overloads.
  struct ByRecord {
    bool operator()(const QcFinding& f, std::uint64_t r) const { return f.record < r; }
    bool operator()(std::uint64_t r, const QcFinding& f) const { return r < f.record; }
  };
  const auto [first, last] = std::equal_range(findings.begin(), findings.end(), record, ByRecord{});
  const auto found = std::find_if(first, last, [&](const QcFinding& f) {
    return f.station == station && f.reading == reading;
  });
  return found == last ? nullptr : &*found;
}

// The value's flag and its test: its own reading's, unless a stretch at fault over its window (a
// stuck sensor, one departing from its neighbours) is worse.
void settle_flag(DailyValue& v, const ReadingChecks& checks, std::size_t station, Reading reading,
                 const Window& window) {
  const QcFinding* own = finding_of(checks.findings(), v.record, station, reading);
  const ReadingChecks::StretchFlag stretch =
      checks.stretch_within(station, reading, window.from, window.to);
  if (own != nullptr && own->flag >= stretch.flag) {
    v.qc = own->flag;
    v.qc_test = own->test;
  } else if (stretch.flag != Flag::None) {
    v.qc = stretch.flag;
    v.qc_test = stretch.test;
  }
}

// The rain of a day whose counter met a fault up to the reading the summary took: the rain the
// increments add up to, suspect with the first fault's test, or missing when the counter could
// not be followed. A reading out of range keeps its own error: the counter was not read there.
void settle_rain(DailyValue& v, const ReadingChecks& checks, std::size_t station,
                 std::int64_t day_start) {
  const RainCounterDay* day =
      checks.rain_counter_day(station, day_of(UtcMinutes{Minutes{day_start}}));
  if (day == nullptr || day->faults.front().record > v.record) return;
  if (v.qc == Flag::Error && v.qc_test == QcTest::Range) return;
  v.qc = Flag::Suspect;
  v.qc_test = day->faults.front().test;
  std::string logged = std::move(v.text);
  v.text.clear();
  if (day->followed()) {
    v.text = (WholeNumber::of_tenths_text(logged) -
              WholeNumber::of_tenths_text(format_value(day->offset_at(v.record))))
                 .tenths_text();
  }
  if (v.text != logged) v.logged = std::move(logged);
}

// A reading the month's values leave out: flagged as an error, and no rain counter's, whose day
// follows its increments.
bool left_out_of_values(const QcFinding& f) {
  return f.flag == Flag::Error && !f.about_record() && f.reading != Reading::Rain;
}

// The cell a station's reading stands in.
std::size_t column_of(const StationTable& stations, std::size_t station, Reading reading) {
  std::size_t column = 0;
  for_each_reading(stations.kinds[station], [&](Reading r, std::size_t offset) {
    if (r == reading) column = stations.TabNumColStations[station] + offset;
  });
  return column;
}

// Counts each reading left out in the values of the day whose window holds it, as the walk cuts
// the windows.
void count_left_out(MonthReport& report) {
  const ReadingChecks& checks = *report.checks;
  const std::int64_t day_1 = days_from_civil(report.year, report.month, 1);
  const auto days = static_cast<std::int64_t>(report.days.size());
  for (const QcFinding& f : checks.findings()) {
    const RecordPlace& place = checks.place(f.record);
    if (!left_out_of_values(f) || !place.stamped()) continue;
    const UtcMinutes utc = walked_minutes(place.legal_minutes);
    // Every window is a day long: the reading's own day and the days either side hold it at most.
    const std::int64_t d = day_of(utc) - day_1;
    for (std::int64_t k = std::max<std::int64_t>(d - 1, 0); k <= d + 1 && k < days; ++k) {
      for (const Quantity q : quantities_of(report.stations.kinds[f.station])) {
        if (reading_of(q) != f.reading) continue;
        const WalkedWindow window = walked_window(day_window_of(q), day_1 + k, day_1);
        if (window.from <= utc && utc < window.to) {
          ++report.days[static_cast<std::size_t>(k)]
                .values[f.station][static_cast<std::size_t>(q)]
                .left_out;
        }
      }
    }
  }
}

// Each day's values become those of the walk without the readings left out, day by day as that
// walk finishes them, the summary's text kept where it differs; then the readings left out are
// counted.
void take_checked_days(MonthReport& report, std::span<const LeftOutCell> cells,
                       const WalkWithout& walk_without) {
  std::size_t next = 0;
  walk_without(cells, [&](ReportDay checked) {
    const std::size_t d = next++;
    if (d >= report.days.size()) return;
    for (std::size_t n = 0; n < report.days[d].values.size(); ++n) {
      for (std::size_t q = 0; q < kQuantityCount; ++q) {
        // Neither holding a value, both are empty: nothing to take.
        if (!report.days[d].values[n].holds(q) && !checked.values[n].holds(q)) continue;
        DailyValue& shown = report.days[d].values[n][q];
        DailyValue& value = checked.values[n][q];
        if (value.text != shown.text || value.time != shown.time) {
          value.logged = shown.text;
          value.logged_time = shown.time;
        }
        shown = std::move(value);
      }
    }
  });
  count_left_out(report);
}

}  // namespace

std::vector<LeftOutCell> cells_left_out(const MonthReport& report) {
  std::vector<LeftOutCell> cells;
  for (const QcFinding& f : report.checks->findings()) {
    if (left_out_of_values(f)) {
      cells.push_back({f.record, column_of(report.stations, f.station, f.reading)});
    }
  }
  std::ranges::sort(cells);
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
}

const DayWindow& day_window_of(Quantity quantity) {
  return quantity_description(quantity).window;
}

Reading reading_of(Quantity quantity) {
  return quantity_description(quantity).reading;
}

std::string failed_test_text(QcTest test) {
  std::string name(test_name(test));
  std::ranges::replace(name, '_', ' ');
  return "failed the " + name + " test";
}

std::string flag_reason(const DailyValue& v) {
  if (v.qc == Flag::None) return {};
  return std::string(flag_name(v.qc)) + ": " + failed_test_text(v.qc_test);
}

void settle_checks(MonthReport& report, const WalkWithout& walk_without) {
  if (!report.checks) return;
  ReadingChecks& checks = *report.checks;
  checks.finish();
  if (walk_without) {
    const std::vector<LeftOutCell> cells = cells_left_out(report);
    if (!cells.empty()) take_checked_days(report, cells, walk_without);
  }
  for (ReportDay& day : report.days) {
    const std::int64_t day_start = day_start_of(day.date);
    for (std::size_t n = 0; n < day.values.size(); ++n) {
      for (const Quantity q : quantities_of(report.stations.kinds[n])) {
        DailyValue& v = day.values[n][static_cast<std::size_t>(q)];
        if (v.text.empty()) continue;
        settle_flag(v, checks, n, reading_of(q), window_of(q, day_start));
        if (q == Quantity::Rain) settle_rain(v, checks, n, day_start);
        if (quantity_description(q).timed) v.datetime = iso_date_time(checks.place(v.record));
      }
    }
  }
}

std::size_t readings_to_check(const MonthReport& report) {
  if (!report.checks) return 0;
  const auto findings = report.checks->findings();
  return static_cast<std::size_t>(
      std::ranges::count_if(findings, [](const QcFinding& f) { return !f.accepted(); }));
}

std::string reading_text(double value, Reading reading) {
  if (std::isnan(value)) return {};
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                     reading_decimals(reading));
  if (written.ec != std::errc{}) return {};
  std::string shown(text, written.ptr);
  // No "-0.0": a limit or a reading that rounds to zero is zero.
  if (shown.front() == '-' && shown.find_first_not_of("-0.") == std::string::npos)
    shown.erase(0, 1);
  return shown;
}

std::string_view operator_note(const ReadingChecks& checks, const QcFinding& finding) {
  if (finding.entry == kNoEntry) return {};
  const OperatorWord& word = checks.operator_word();
  const auto& entries = finding.test == QcTest::Operator ? word.rejects : word.accepts;
  return entries[finding.entry].note;
}

namespace {

// A TOML basic string: in double quotes, a quote, a backslash and a control character escaped.
std::string toml_string(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      quoted += "\\u00";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

}  // namespace

std::string accept_block(const MonthReport& report, const QcEpisode& episode) {
  const ReadingChecks& checks = *report.checks;
  const QcFinding& first = checks.findings()[episode.first];
  if (first.about_record()) return {};
  const QcFinding& last = checks.findings()[episode.last];
  std::string block = "[[accept]]\n";
  block += "station = " + toml_string(report.stations.TabIdStations[first.station]) + '\n';
  block += "quantity = " + toml_string(reading_name(first.reading)) + '\n';
  block += "from = " + toml_string(iso_date_time(checks.place(first.record))) + '\n';
  block += "to = " + toml_string(iso_date_time(checks.place(last.record))) + '\n';
  block += "test = " + toml_string(test_name(first.test)) + '\n';
  block += "note = \"\"\n";
  return block;
}

}  // namespace tavrolin
