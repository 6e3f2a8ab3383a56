// Record cutting and the number and integer fields against a plain reference: the line split at
// every ';' by the simplest loop, and the number syntax written as a small grammar over the
// cleaned cell, converted by strtod.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/integer.hpp"
#include "base/record_time.hpp"
#include "base/run_error.hpp"
#include "export/cells.hpp"
#include "export/record.hpp"
#include "export/station_value.hpp"
#include "support/plain_cells.hpp"

namespace {

using tavrolin::RunError;

// Aborts so that the fuzzer keeps the failing input. The `%.*s` stops at a NUL byte, so the byte
// count printed before it can exceed the text shown.
[[noreturn]] void mismatch(const char* what, std::string_view text) {
  std::fprintf(stderr, "mismatch: %s for %zu bytes: \"%.*s\"\n", what, text.size(),
               static_cast<int>(text.size()), text.data());
  std::abort();
}

// Never returns when `holds` is false, so a caller may dereference on the next line what it has
// just checked.
void check(bool holds, const char* what, std::string_view text) {
  if (!holds) mismatch(what, text);
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// number   := sign? ( digits ( '.' digits? )? | '.' digits ) exponent?
// exponent := ( 'e' | 'E' ) sign? digits
bool matches_number_grammar(std::string_view t) {
  // "1." and ".5" match, while "", "." and "1e" do not: digits are needed on at least one side of
  // the point, and after an exponent letter.
  std::size_t i = 0;
  // Moves `i` past a run of digits and tells whether there was at least one.
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && digit(t[i])) ++i;
    return i > from;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const bool whole = digits();
  bool fraction = false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    fraction = digits();
  }
  if (!whole && !fraction) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  // Leftover text refuses the cell. strtod would read "12abc" as 12, and would also take "inf",
  // "nan" and "0x10", so the grammar has to decide first.
  return i == t.size();
}

// Drops spaces anywhere, so "1 234" becomes "1234"; tabs and other control bytes stay.
std::string without_spaces(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// Cuts spaces and control bytes at both ends only. Without the cast, bytes from 0x80 up would be
// negative where char is signed, and would be cut too. The result points into the caller's text.
std::string_view trimmed(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) < 33) t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) < 33) t.remove_suffix(1);
  return t;
}

// The default state means a refused cell; `value` counts only when `valid` is set and `missing` is
// not.
struct Expected {
  bool valid = false;
  bool missing = false;
  double value = 0.0;
  bool tiny = false;  // below the smallest normal double: zero is as right as the exact value
};

Expected reference_reading(std::string_view cell) {
  const std::string cleaned = without_spaces(cell);
  // Compared before trimming: "-- --" is the missing marker, but a tab before "----" leads to the
  // grammar, which refuses it.
  if (cleaned == "----") return {true, true, 0.0, false};
  // A copy, because strtod needs a terminating NUL that a view does not promise.
  const std::string number(trimmed(cleaned));
  if (!matches_number_grammar(number)) return {};
  errno = 0;
  const double value = std::strtod(number.c_str(), nullptr);
  // ERANGE covers both ends of the range: "1e999" gives infinity and is refused, "1e-999" stays
  // valid as a tiny value.
  if (errno == ERANGE && std::isinf(value)) return {};
  // strtod need not set ERANGE for a subnormal result, so the value's class is tested as well.
  return {true, false, value, errno == ERANGE || std::fpclassify(value) == FP_SUBNORMAL};
}

// A null `error` means the cell was accepted, and an empty `read` that it was taken as missing.
void check_reading(std::string_view cell, const std::optional<double>& read,
                   const std::string* error) {
  const Expected expected = reference_reading(cell);
  if (!expected.valid) {
    check(error != nullptr, "accepted a cell outside the grammar", cell);
    // The message quotes the cell without its spaces but untrimmed: "1 x" is reported as "1x".
    check(*error == ('"' + without_spaces(cell) + "\" is an invalid float"), "float message", cell);
    return;
  }
  check(error == nullptr, "refused a number of the grammar", cell);
  if (expected.missing) {
    check(!read.has_value(), "missing marker read as a number", cell);
    return;
  }
  check(read.has_value(), "number read as missing", cell);
  check(*read == expected.value || (expected.tiny && *read == 0.0), "value", cell);
}

void check_station_value(std::string_view cell) {
  std::optional<double> read;
  std::string error;
  bool failed = false;
  try {
    read = tavrolin::read_station_value(cell);
  } catch (const RunError& e) {
    failed = true;
    error = e.message();
  }
  check_reading(cell, read, failed ? &error : nullptr);
}

// sign? digits, within a 32-bit integer.
std::optional<int> reference_integer(std::string_view t) {
  std::size_t i = 0;
  const bool negative = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) i = 1;
  // Refuses an empty text and a sign alone.
  if (i == t.size()) return std::nullopt;
  long long value = 0;
  for (; i < t.size(); ++i) {
    if (!digit(t[i])) return std::nullopt;
    value = value * 10 + (t[i] - '0');
    // Stopping inside the loop keeps `value` from overflowing however many digits follow.
    // 2147483648 passes here because it is valid after a minus sign; the test after the loop
    // refuses it as a positive number.
    if (value > 2147483648LL) return std::nullopt;
  }
  value = negative ? -value : value;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<int>(value);
}

// Nothing is stripped first: " 5" must be refused, with the text quoted unchanged.
void check_integer(std::string_view text) {
  const std::optional<int> expected = reference_integer(text);
  try {
    const int value = tavrolin::parse_integer(text);
    check(expected.has_value() && *expected == value, "integer", text);
  } catch (const RunError& e) {
    check(!expected.has_value(), "refused an integer", text);
    check(e.message() == ('"' + std::string(text) + "\" is an invalid integer"), "integer message",
          text);
  }
}

// Input: a count k of selected columns, k column numbers, then the line.
void check_record(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  std::vector<std::size_t> selected;
  if (at < size) {
    const std::size_t count = data[at++] % 8;
    // Columns run from 1 to 48 and may repeat; column 0, which holds the date and time, is never
    // selected. Bytes 2, 47, 48 select columns 48 and 1.
    for (std::size_t i = 0; i < count && at < size; ++i) selected.push_back(1 + data[at++] % 48);
  }
  const std::string line(reinterpret_cast<const char*>(data) + at, size - at);
  const std::vector<std::string_view> cells = tavrolin::test::plain_cells(line);

  tavrolin::Record record;
  record.select_columns(selected);
  record.assign(line);
  // The selected readings first: they take the short path of a selected cut.
  for (const std::size_t column : selected) {
    const std::string_view cell = column < cells.size() ? cells[column] : std::string_view{};
    // A column past the line's end must read as NaN without an error, unlike an empty cell that is
    // present, which must be refused.
    if (column >= cells.size()) {
      double reading = 0.0;
      try {
        reading = record.reading(column);
      } catch (const RunError&) {
        mismatch("an absent cell refused", line);
      }
      check(std::isnan(reading), "an absent cell read as a number", line);
      continue;
    }
    std::optional<double> read;
    std::string error;
    bool failed = false;
    try {
      const double reading = record.reading(column);
      // NaN stands for the missing marker; no number of the grammar gives NaN, so the two cannot
      // be confused.
      if (!std::isnan(reading)) read = reading;
    } catch (const RunError& e) {
      failed = true;
      error = e.message();
    }
    check_reading(cell, read, failed ? &error : nullptr);
  }
  // The same record must now give every cell, selected or not, after the selected readings were
  // taken.
  check(record.cell_count() == cells.size(), "cell count", line);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    check(record.has_cell(i), "has_cell", line);
    check(record.cell(i) == cells[i], "cell", line);
  }
  check(!record.has_cell(cells.size()) && record.cell(cells.size()).empty(), "cell past the end",
        line);
  std::vector<std::string_view> split;
  tavrolin::split_cells(line, split);
  check(split == cells, "split_cells", line);

  const std::string_view first = cells[0];
  check(record.DateHeure() == tavrolin::field_of(first, tavrolin::kDateTimeField), "DateHeure",
        line);
  check(record.DateLue() == tavrolin::field_of(first, tavrolin::kDateField), "DateLue", line);
  check(record.HeureLue() == tavrolin::field_of(first, tavrolin::kTimeField), "HeureLue", line);
  // No calendar range is expected: a day field of 45 must come back as 45.
  const auto day = reference_integer(tavrolin::field_of(first, tavrolin::kDayField));
  try {
    const int read_day = record.JourLu();
    check(day.has_value() && read_day == *day, "JourLu", line);
  } catch (const RunError&) {
    check(!day.has_value(), "JourLu refused", line);
  }
  const auto hour = reference_integer(tavrolin::field_of(first, tavrolin::kHourField));
  const auto minute = reference_integer(tavrolin::field_of(first, tavrolin::kMinuteField));
  try {
    const int minutes = record.TimeLu();
    // Minutes since midnight: 13 and 30 give 810. One unreadable field is enough for a refusal.
    check(hour && minute && minutes == *hour * 60 + *minute, "TimeLu", line);
  } catch (const RunError&) {
    check(!hour || !minute, "TimeLu refused", line);
  }

  // Each cell also goes to both parsers directly, so they are exercised even when no column is
  // selected.
  for (const std::string_view cell : cells) {
    check_station_value(cell);
    check_integer(cell);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_record(data, size);
  return 0;
}
