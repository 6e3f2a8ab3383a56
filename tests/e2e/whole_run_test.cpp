// The whole run of the real executable, installed beside small exports and started under a faked
// clock from another working directory: the summary file byte for byte, the console and the exit
// status.
//
// The exports hold constant readings with a few deliberate spikes. Equal readings keep the
// earliest time, so on a constant stretch each extreme shows the first record of its window; the
// spikes sit on the last record inside a window and on the limit record just past it, so that a
// window cut one record too early or too late changes a cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/installed.hpp"
#include "summary/test_tables.hpp"
#include "support/export_text.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

using test::join_cells;
using test::ProgramResult;
using test::utc_of;
using WholeRun = test::InstalledUnderFakeClock;

// ---------------------------------------------------------------------------------------------
// Exports

enum class Cell { Temp, Hum, Gust, Rain, Pressure };

struct Readings {
  std::string temp, hum, gust, rain, pressure;

  std::string& operator[](Cell cell) {
    switch (cell) {
      case Cell::Temp:
        return temp;
      case Cell::Hum:
        return hum;
      case Cell::Gust:
        return gust;
      case Cell::Rain:
        return rain;
      case Cell::Pressure:
        break;
    }
    return pressure;
  }
};

// An AGR station comes first; its cells, like every cell the run has no use for, hold text that
// no reading could be, so that reading one would end the run. Then an ISS and a BAR station.
constexpr std::size_t kAgr = 1;
constexpr std::size_t kIss = 3;
constexpr std::size_t kBar = 30;
constexpr std::size_t kCellCount = 32;

std::string station_line() {
  std::vector<std::string> cells(kCellCount);
  cells[0] = "Date Heure";
  cells[kAgr] = "AGR Serre";
  cells[kAgr + 1] = "A7";
  cells[kIss] = "ISS Jardin";
  cells[kIss + 1] = "J1";
  cells[kBar] = "BAR Salon";
  cells[kBar + 1] = "S2";
  return join_cells(cells);
}

// One monthly export as the logger writes it: records at a fixed UTC interval, stamped with its
// legal clock (which changes at 01:00 UTC on the last Sundays of March and October).
class Export {
 public:
  // Records from legal stamp `first` to `last`, both included.
  Export(std::string_view first, std::string_view last, int step_minutes,
         const Readings& readings) {
    for (std::int64_t utc = utc_of(first); utc <= utc_of(last); utc += step_minutes * 60) {
      records_.push_back({utc, test::legal_stamp_of(utc), readings});
    }
  }

  // The cell of every record stamped `stamp`.
  Export& set(std::string_view stamp, Cell cell, const std::string& value) {
    return set(stamp, stamp, cell, value);
  }

  // The cell of every record from legal stamp `first` to `last`, both included.
  Export& set(std::string_view first, std::string_view last, Cell cell, const std::string& value) {
    bool any = false;
    for (Record& record : records_) {
      if (record.utc < utc_of(first) || record.utc > utc_of(last)) continue;
      record.readings[cell] = value;
      any = true;
    }
    if (!any) ADD_FAILURE() << "no record stamped " << first << " to " << last;
    return *this;
  }

  std::string text() const {
    std::string text = station_line() + "\r\n";
    for (int line = 2; line <= 7; ++line) text += "en-tete " + std::to_string(line) + "\r\n";
    for (const Record& record : records_) text += record_line(record) + "\r\n";
    return text;
  }

 private:
  struct Record {
    std::int64_t utc;
    std::string stamp;
    Readings readings;
  };

  static std::string record_line(Record record) {
    std::vector<std::string> cells(kCellCount, "n/a");
    cells[0] = record.stamp;
    cells[kIss] = record.readings[Cell::Temp];
    cells[kIss + 1] = record.readings[Cell::Hum];
    cells[kIss + 18] = record.readings[Cell::Gust];
    cells[kIss + 26] = record.readings[Cell::Rain];
    cells[kBar] = record.readings[Cell::Pressure];
    return join_cells(cells);
  }

  std::vector<Record> records_;
};

// The text up to the record stamped `stamp`, which is cut after its first `cells` cells, without
// a line end: a file whose copy stopped in the middle of a line.
std::string cut_within(const std::string& text, std::string_view stamp, int cells) {
  std::size_t at = text.find("\n" + std::string(stamp));
  EXPECT_NE(at, std::string::npos) << stamp;
  for (int i = 0; i < cells && at != std::string::npos; ++i) at = text.find(';', at + 1);
  return text.substr(0, at);
}

// ---------------------------------------------------------------------------------------------
// Summaries

const std::vector<std::string> kAllColumns = {
    "          ;ISS Jardin;      ;      ;      ;      ;      ;      ;      ;      ;      ;      ;"
    "BAR Salon;      ;      ;      ;",
    "----------;------;------;------;------;------;------;------;------;------;------;------;"
    "------;------;------;------;",
    "   Date   ; Temp ; Heure; Temp ; Heure; Hum  ; Heure; Hum  ; Heure; Raf  ; Heure; Pluie;"
    "BarMer; Heure;BarMer; Heure;",
    "          ; Min  ; Temp ; Max  ; Temp ; Min  ; Hum  ; Max  ; Hum  ; Max  ; Raf  ; Jour ;"
    " Min  ;BarMer; Max  ;BarMer;",
    "          ;deg C.;  Min ;deg C.;  Max ;  %   ; Min  ;  %   ; Max  ; km/h ; Max  ;  mm  ;"
    " hPa  ; Min  ; hPa  ; Max  ;",
    "----------;------;------;------;------;------;------;------;------;------;------;------;"
    "------;------;------;------;",
};

// The gust and its time gone: the station keeps 9 of its 11 columns.
const std::vector<std::string> kWithoutGust =
    summary_test::header_lines_without_gust("ISS Jardin", "BAR Salon");

std::vector<std::string> operator+(std::vector<std::string> head,
                                   const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

std::string two_digits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

// ---------------------------------------------------------------------------------------------
// February 2024 as the exports stand on 4 February 2024 at 10:00 (winter, offset 1): the
// January export's last two days, the February export up to 09:00 of the 4th, no March export.
// The gust is missing all month; the pressure is missing for the whole of 2 February.

const Readings kFebruary2024{"5.0", "80", "----", "2.0", "1013.2"};

std::string january_2024_tail() {
  return Export("30/01/2024 00:00", "31/01/2024 23:00", 60, kFebruary2024)
      .set("30/01/2024 20:00", Cell::Temp, "-20.0")  // not the month's last day
      .set("31/01/2024 18:00", Cell::Temp, "-9.0")   // before 18 UTC
      .set("31/01/2024 21:00", Cell::Temp, "1.0")
      .text();
}

Export february_2024_start() {
  Export e("01/02/2024 00:00", "04/02/2024 09:00", 60, kFebruary2024);
  // Before 00 UTC of day 1 only the minimum temperature counts.
  e.set("01/02/2024 00:00", Cell::Temp, "1.5")
      .set("01/02/2024 00:00", Cell::Hum, "30")
      .set("01/02/2024 00:00", Cell::Pressure, "990.0");
  e.set("01/02/2024 01:00", Cell::Hum, "85");
  e.set("01/02/2024 03:00", Cell::Temp, "1.0");  // equals January's minimum, later
  e.set("01/02/2024 05:00", Cell::Pressure, "1008.6");
  e.set("01/02/2024 06:00", Cell::Temp, "15.0");  // before day 1's maximum window
  e.set("01/02/2024 14:00", Cell::Temp, "12.3");
  e.set("01/02/2024 15:00", Cell::Hum, "41.5");
  e.set("01/02/2024 19:00", Cell::Temp, "-3.45");  // 18 UTC limit record: day 2's minimum
  // Just under 1020.05 as a double, and still 1020.1 by its 16-digit form.
  e.set("01/02/2024 23:00", Cell::Pressure, "1020.05");
  e.set("02/02/2024 00:00", Cell::Hum, "99");
  e.set("02/02/2024 01:00", Cell::Hum, "20");  // 24 UTC limit record: day 2
  e.set("02/02/2024 01:00", "03/02/2024 00:00", Cell::Pressure, "----");
  e.set("02/02/2024 06:00", Cell::Temp, "12.3").set("02/02/2024 06:00", Cell::Rain, "1.2");
  e.set("02/02/2024 07:00", Cell::Temp, "13.0");
  e.set("02/02/2024 19:00", Cell::Temp, "-6.0");
  e.set("03/02/2024 06:00", Cell::Rain, "----");
  // 7.25 is a tie in binary too; 0.15 is just under a tie as a double, not in 16 digits.
  e.set("04/02/2024 06:00", Cell::Temp, "7.25").set("04/02/2024 06:00", Cell::Rain, "0.15");
  e.set("04/02/2024 07:00", Cell::Temp, "20.0");
  return e;
}

const std::vector<std::string> kFebruary2024Days = {
    "01/02/2024; 1.0  ; 21:00; 12.3 ; 14:00; 41.5 ; 15:00; 99.0 ; 00:00; 1.2  ;1008.6; 05:00;"
    "1020.1; 23:00;",
    "02/02/2024; -3.5 ; 19:00; 13.0 ; 07:00; 20.0 ; 01:00; 80.0 ; 02:00; ---- ; ---- ; ---- ;"
    " ---- ; ---- ;",
    "03/02/2024; -6.0 ; 19:00; 7.3  ; 06:00; 80.0 ; 01:00; 80.0 ; 01:00; 0.2  ;1013.2; 01:00;"
    "1013.2; 01:00;",
};

TEST_F(WholeRun, MidMonthSummarisesTheClosedDaysAndLeavesOutTheColumnsEmptyAllMonth) {
  test::write_file(install_ / "Quarn_2024-01.txt", january_2024_tail());
  test::write_file(install_ / "Quarn_2024-02.txt", february_2024_start().text());
  test::write_file(install_ / "Tavrolin_2024-02.csv", "an earlier run's summary;\r\n");
  const std::vector<std::string> before = test::list_folder(install_.path());

  const ProgramResult result = run_at("2024-02-04 10:00:00");

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(test::read_file(install_ / "Tavrolin_2024-02.csv"),
            test::crlf_lines(kWithoutGust + kFebruary2024Days));
  EXPECT_EQ(test::list_folder(install_.path()), before);
  EXPECT_TRUE(test::list_folder(work_.path()).empty());
}

TEST_F(WholeRun, ABadCellEndsTheRunAndLeavesTheEarlierSummaryAsItWas) {
  test::write_file(install_ / "Quarn_2024-01.txt", january_2024_tail());
  // Day 1 is closed by then: still nothing of it may reach the summary.
  test::write_file(install_ / "Quarn_2024-02.txt",
                   february_2024_start().set("02/02/2024 14:00", Cell::Gust, "12,5").text());
  const std::string earlier = "an earlier run's summary;\r\n01/02/2024; 1.0  ;\r\n";
  test::write_file(install_ / "Tavrolin_2024-02.csv", earlier);
  const std::vector<std::string> before = test::list_folder(install_.path());

  const ProgramResult result = run_at("2024-02-04 10:00:00");

  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  // Line 8 holds the record of 01/02/2024 00:00, one record an hour from there.
  EXPECT_EQ(result.err, in_install("Quarn_2024-02.txt") + ":46: \"12,5\" is an invalid float\n");
  EXPECT_EQ(test::read_file(install_ / "Tavrolin_2024-02.csv"), earlier);
  EXPECT_EQ(test::list_folder(install_.path()), before);
}

TEST_F(WholeRun, AReferenceExportCutOffMidMonthGivesTheClosedDays) {
  test::write_file(install_ / "Quarn_2024-01.txt", january_2024_tail());
  // The copy stopped in the record of 03/02/2024 12:00, after its ISS temperature.
  test::write_file(install_ / "Quarn_2024-02.txt",
                   cut_within(february_2024_start().text(), "03/02/2024 12:00", kIss + 1));

  const ProgramResult result = run_at("2024-02-04 10:00:00");

  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(result.out, "");
  // The line cut short is left out and named; then where the records ran out.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
  EXPECT_EQ(result.err.back(), '\n');
  EXPECT_TRUE(result.err.starts_with(in_install("Quarn_2024-02.txt") + ":68: ")) << result.err;
  EXPECT_NE(result.err.find("cut short"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("03/02/2024"), std::string::npos) << result.err;
  EXPECT_EQ(
      test::read_file(install_ / "Tavrolin_2024-02.csv"),
      test::crlf_lines(kWithoutGust + std::vector<std::string>(kFebruary2024Days.begin(),
                                                               kFebruary2024Days.begin() + 2)));
  EXPECT_EQ(test::list_folder(install_.path()),
            (std::vector<std::string>{"Quarn_2024-01.txt", "Quarn_2024-02.txt",
                                      "Tavrolin_2024-02.csv", "tavrolin"}));
}

// ---------------------------------------------------------------------------------------------
// February 2023 on 1 March 2023 at 09:00: the whole month, 28 days in winter. The February export
// holds its own month only; the March export is the one of a logger read at 09:00.

const Readings kFebruary2023{"3.0", "75", "10.0", "0.0", "1015.0"};

std::string february_2023_whole() {
  return Export("01/02/2023 00:00", "28/02/2023 23:00", 60, kFebruary2023)
      .set("28/02/2023 23:00", Cell::Hum, "99")  // the file's last record counts too
      .text();
}

std::string march_2023_start() {
  Export e("01/03/2023 00:00", "01/03/2023 09:00", 60, kFebruary2023);
  // Still 28/02 in UTC, but humidity, gust and pressure take nothing from the next export.
  e.set("01/03/2023 00:00", Cell::Hum, "100")
      .set("01/03/2023 00:00", Cell::Gust, "80.0")
      .set("01/03/2023 00:00", Cell::Pressure, "1040.0");
  e.set("01/03/2023 01:00", Cell::Temp, "-8.0");  // after 18 UTC: not the day's minimum
  e.set("01/03/2023 02:00", Cell::Hum, "20").set("01/03/2023 02:00", Cell::Pressure, "990.0");
  e.set("01/03/2023 03:00", Cell::Temp, "14.4");
  e.set("01/03/2023 06:00", Cell::Rain, "3.6");
  e.set("01/03/2023 07:00", Cell::Temp, "30.0").set("01/03/2023 07:00", Cell::Rain, "9.9");
  return e.text();
}

std::vector<std::string> february_2023_days(int count) {
  std::vector<std::string> rows;
  for (int day = 1; day <= count && day <= 27; ++day) {
    rows.push_back(two_digits(day) +
                   "/02/2023; 3.0  ; 19:00; 3.0  ; 07:00; 75.0 ; 01:00; 75.0 ; 01:00; 10.0 ; 01:00;"
                   " 0.0  ;1015.0; 01:00;1015.0; 01:00;");
  }
  if (count == 28) {
    rows.push_back(
        "28/02/2023; 3.0  ; 19:00; 14.4 ; 03:00; 75.0 ; 01:00; 99.0 ; 23:00; 10.0 ; 01:00; 3.6  ;"
        "1015.0; 01:00;1015.0; 01:00;");
  }
  return rows;
}

void put_january_2023_tail(const test::TempDir& folder) {
  test::write_file(folder / "Quarn_2023-01.txt",
                   Export("31/01/2023 00:00", "31/01/2023 23:00", 60, kFebruary2023).text());
}

TEST_F(WholeRun, OnTheFirstAt9TheWholeMonthEndsInTheNextExport) {
  put_january_2023_tail(install_);
  test::write_file(install_ / "Quarn_2023-02.txt", february_2023_whole());
  test::write_file(install_ / "Quarn_2023-03.txt", march_2023_start());

  const ProgramResult result = run_at("2023-03-01 09:00:00");

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(test::read_file(install_ / "Tavrolin_2023-02.csv"),
            test::crlf_lines(kAllColumns + february_2023_days(28)));
  EXPECT_TRUE(test::list_folder(work_.path()).empty());
}

// A copy of the February export that stopped inside its last record, in the humidity 99 of
// 23:00: that record is left out and named, and the month is complete without it.
TEST_F(WholeRun, AnExportCutInsideItsLastRecordLeavesThatRecordOut) {
  put_january_2023_tail(install_);
  const std::string whole = february_2023_whole();
  const std::size_t last = whole.rfind("28/02/2023 23:00");
  const std::size_t humidity = whole.find(";99;", last);
  ASSERT_NE(humidity, std::string::npos);
  test::write_file(install_ / "Quarn_2023-02.txt", whole.substr(0, humidity + 2));
  test::write_file(install_ / "Quarn_2023-03.txt", march_2023_start());

  const ProgramResult result = run_at("2023-03-01 09:00:00");

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "");
  // Line 8 holds the record of 01/02/2023 00:00, one record an hour from there.
  EXPECT_EQ(result.err, in_install("Quarn_2023-02.txt") +
                            ":679: the last line has no line end and fewer cells than the record "
                            "before it: left out as a record cut short\n");
  std::vector<std::string> days = february_2023_days(28);
  days.back() =
      "28/02/2023; 3.0  ; 19:00; 14.4 ; 03:00; 75.0 ; 01:00; 75.0 ; 01:00; 10.0 ; 01:00; 3.6  ;"
      "1015.0; 01:00;1015.0; 01:00;";
  EXPECT_EQ(test::read_file(install_ / "Tavrolin_2023-02.csv"),
            test::crlf_lines(kAllColumns + days));
}

TEST_F(WholeRun, AMonthEndWithoutTheNextExportLeavesTheLastDayOut) {
  put_january_2023_tail(install_);
  test::write_file(install_ / "Quarn_2023-02.txt", february_2023_whole());

  const ProgramResult result = run_at("2023-03-01 09:00:00");

  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(result.err.back(), '\n');
  EXPECT_NE(result.err.find(in_install("Quarn_2023-02.txt")), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("28/02/2023"), std::string::npos) << result.err;
  EXPECT_EQ(test::read_file(install_ / "Tavrolin_2023-02.csv"),
            test::crlf_lines(kAllColumns + february_2023_days(27)));
  EXPECT_EQ(test::list_folder(install_.path()),
            (std::vector<std::string>{"Quarn_2023-01.txt", "Quarn_2023-02.txt",
                                      "Tavrolin_2023-02.csv", "tavrolin"}));
}

// ---------------------------------------------------------------------------------------------
// Clock changes. The logger's clock changes at 01:00 UTC; the run takes the whole Sunday as the
// new season, so its limits on that Sunday are those of the new offset from midnight on.

struct Spike {
  const char* stamp;
  Cell cell;
  const char* value;
};

struct DstCase {
  const char* name;
  const char* clock;
  const char* previous_name;
  const char* previous_first;
  const char* previous_last;
  const char* reference_name;
  const char* reference_first;
  const char* reference_last;
  std::vector<Spike> spikes;
  const char* summary_name;
  int days;
  // The row of a day on which nothing happens, without its date, before the Sunday of the change
  // and from it on.
  const char* quiet_before;
  const char* quiet_from;
  int change_day;
  std::vector<std::pair<int, std::string>> special_rows;
};

const char* const kWinterRow =
    "; 10.0 ; 19:00; 10.0 ; 07:00; 80.0 ; 01:00; 80.0 ; 01:00; 20.0 ; 01:00; 0.0  ;1010.0; 01:00;"
    "1010.0; 01:00;";
const char* const kSummerRow =
    "; 10.0 ; 20:00; 10.0 ; 08:00; 80.0 ; 02:00; 80.0 ; 02:00; 20.0 ; 02:00; 0.0  ;1010.0; 02:00;"
    "1010.0; 02:00;";

const Readings kDstReadings{"10.0", "80", "20.0", "0.0", "1010.0"};

// A logger down for two days, 15 and 16 July 2024: their records are not in the export. Each
// day keeps its row under its own date and takes only the records of its own windows; the days
// after the outage are summarised as usual.
TEST_F(WholeRun, ALoggerOutageLeavesItsDaysEmptyUnderTheirOwnDates) {
  const auto without_days = [](const std::string& text, const std::vector<std::string>& dates) {
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at) + 1;
      const std::string_view line(text.data() + at, end - at);
      const bool dropped = std::any_of(dates.begin(), dates.end(), [&](const std::string& date) {
        return line.starts_with(date);
      });
      if (!dropped) kept += line;
      at = end;
    }
    return kept;
  };
  test::write_file(install_ / "Quarn_2024-06.txt",
                   Export("30/06/2024 00:00", "30/06/2024 23:00", 60, kDstReadings).text());
  test::write_file(
      install_ / "Quarn_2024-07.txt",
      without_days(Export("01/07/2024 00:00", "31/07/2024 23:00", 60, kDstReadings).text(),
                   {"15/07/2024", "16/07/2024"}));
  test::write_file(install_ / "Quarn_2024-08.txt",
                   Export("01/08/2024 00:00", "01/08/2024 09:00", 60, kDstReadings).text());

  const ProgramResult result = run_at("2024-08-01 09:00:00");

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  std::vector<std::string> days;
  for (int day = 1; day <= 31; ++day) days.push_back(two_digits(day) + "/07/2024" + kSummerRow);
  // The 14th's night has no record, so no rain; the 15th keeps the minimum of its evening before.
  days[13] =
      "14/07/2024; 10.0 ; 20:00; 10.0 ; 08:00; 80.0 ; 02:00; 80.0 ; 02:00; 20.0 ; 02:00;"
      " ---- ;1010.0; 02:00;1010.0; 02:00;";
  days[14] =
      "15/07/2024; 10.0 ; 20:00; ---- ; ---- ; ---- ; ---- ; ---- ; ---- ; ---- ; ---- ;"
      " ---- ; ---- ; ---- ; ---- ; ---- ;";
  // The records come back at 00:00 on the 17th, 22 UTC of the 16th.
  days[15] =
      "16/07/2024; ---- ; ---- ; 10.0 ; 00:00; 80.0 ; 00:00; 80.0 ; 00:00; 20.0 ; 00:00;"
      " 0.0  ;1010.0; 00:00;1010.0; 00:00;";
  days[16] =
      "17/07/2024; 10.0 ; 00:00; 10.0 ; 08:00; 80.0 ; 02:00; 80.0 ; 02:00; 20.0 ; 02:00;"
      " 0.0  ;1010.0; 02:00;1010.0; 02:00;";
  EXPECT_EQ(test::read_file(install_ / "Tavrolin_2024-07.csv"),
            test::crlf_lines(kAllColumns + days));
}

std::vector<DstCase> dst_cases() {
  return {
      {"October 2024: clocks back on Sunday 27",
       "2024-10-29 10:00:00",
       "Quarn_2024-09.txt",
       "30/09/2024 00:00",
       "30/09/2024 23:00",
       "Quarn_2024-10.txt",
       "01/10/2024 00:00",
       "29/10/2024 09:00",
       {
           {"26/10/2024 19:00", Cell::Temp, "4.0"},  // offset 2: before 18 UTC
           {"26/10/2024 20:00", Cell::Temp, "3.0"},  // 18 UTC limit record
           // The Saturday's 24 UTC limit record is Sunday's 01:00, though the logger's clock
           // still showed summer time then.
           {"27/10/2024 00:00", Cell::Hum, "95"},
           {"27/10/2024 01:00", Cell::Hum, "20"},
           {"27/10/2024 06:00", Cell::Temp, "18.5"},
           {"27/10/2024 06:00", Cell::Rain, "2.4"},
           {"27/10/2024 07:00", Cell::Temp, "21.0"},  // Sunday's 06 UTC limit record
           {"27/10/2024 07:00", Cell::Rain, "7.7"},
           {"27/10/2024 18:00", Cell::Temp, "-1.0"},
           {"27/10/2024 19:00", Cell::Temp, "-2.0"},  // Sunday's 18 UTC limit record
       },
       "Tavrolin_2024-10.csv",
       28,
       kSummerRow,
       kWinterRow,
       27,
       {
           {26,
            "26/10/2024; 4.0  ; 19:00; 18.5 ; 06:00; 80.0 ; 02:00; 95.0 ; 00:00; 20.0 ; 02:00;"
            " 2.4  ;1010.0; 02:00;1010.0; 02:00;"},
           // Its minimum temperature runs from Saturday 20:00, its maximum from Sunday 07:00.
           {27,
            "27/10/2024; -1.0 ; 18:00; 21.0 ; 07:00; 20.0 ; 01:00; 80.0 ; 02:00; 20.0 ; 01:00;"
            " 0.0  ;1010.0; 01:00;1010.0; 01:00;"},
           {28,
            "28/10/2024; -2.0 ; 19:00; 10.0 ; 07:00; 80.0 ; 01:00; 80.0 ; 01:00; 20.0 ; 01:00;"
            " 0.0  ;1010.0; 01:00;1010.0; 01:00;"},
       }},
      {"March 2025: clocks forward on Sunday 30",
       "2025-03-31 10:00:00",
       "Quarn_2025-02.txt",
       "28/02/2025 00:00",
       "28/02/2025 23:00",
       "Quarn_2025-03.txt",
       "01/03/2025 00:00",
       "31/03/2025 09:00",
       {
           // The logger's clock jumps from 01:59 to 03:00; its 01:00 is still Saturday in UTC,
           // yet the Saturday's 24 UTC limit record is the first at or after 02:00, here 03:00.
           {"30/03/2025 01:00", Cell::Hum, "96"},
           {"30/03/2025 03:00", Cell::Hum, "25"},
           {"30/03/2025 07:00", Cell::Temp, "17.5"},
           {"30/03/2025 07:00", Cell::Rain, "1.8"},
           {"30/03/2025 08:00", Cell::Temp, "22.0"},  // Sunday's 06 UTC limit record
           {"30/03/2025 08:00", Cell::Rain, "6.6"},
           {"30/03/2025 19:00", Cell::Temp, "-0.5"},
           {"30/03/2025 20:00", Cell::Temp, "-1.5"},  // Sunday's 18 UTC limit record
       },
       "Tavrolin_2025-03.csv",
       30,
       kWinterRow,
       kSummerRow,
       30,
       {
           {29,
            "29/03/2025; 10.0 ; 19:00; 17.5 ; 07:00; 80.0 ; 01:00; 96.0 ; 01:00; 20.0 ; 01:00;"
            " 1.8  ;1010.0; 01:00;1010.0; 01:00;"},
           // Its minimum temperature runs from Saturday 19:00, its maximum from Sunday 08:00.
           {30,
            "30/03/2025; -0.5 ; 19:00; 22.0 ; 08:00; 25.0 ; 03:00; 80.0 ; 04:00; 20.0 ; 03:00;"
            " 0.0  ;1010.0; 03:00;1010.0; 03:00;"},
       }},
  };
}

TEST_F(WholeRun, AcrossAClockChangeTheWindowsFollowTheOffsetOfEachRecordsDate) {
  for (const DstCase& c : dst_cases()) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : test::list_folder(install_.path())) {
      if (name != "tavrolin") std::filesystem::remove(install_ / name);
    }
    test::write_file(install_ / c.previous_name,
                     Export(c.previous_first, c.previous_last, 60, kDstReadings).text());
    Export reference(c.reference_first, c.reference_last, 60, kDstReadings);
    for (const Spike& spike : c.spikes) reference.set(spike.stamp, spike.cell, spike.value);
    test::write_file(install_ / c.reference_name, reference.text());

    std::vector<std::string> days;
    for (int day = 1; day <= c.days; ++day) {
      std::string row;
      for (const auto& [number, special] : c.special_rows) {
        if (number == day) row = special;
      }
      if (row.empty()) {
        row = two_digits(day) + std::string(c.reference_first).substr(2, 8) +
              (day < c.change_day ? c.quiet_before : c.quiet_from);
      }
      days.push_back(row);
    }

    const ProgramResult result = run_at(c.clock);

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test::read_file(install_ / c.summary_name), test::crlf_lines(kAllColumns + days));
  }
}

}  // namespace
}  // namespace tavrolin
