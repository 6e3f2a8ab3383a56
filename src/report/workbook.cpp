#include "report/workbook.hpp"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "base/calendar.hpp"
#include "base/integer.hpp"
#include "base/path.hpp"
#include "base/run_error.hpp"
#include "report/tables.hpp"
#include "report/whole_number.hpp"
#include "report/xlsx_library.hpp"

namespace tavrolin {

namespace {

struct Formats {
  lxw_format* header;
  lxw_format* decimal;  // one decimal, as the summary shows its values
  lxw_format* whole;    // a count
  lxw_format* date;
  lxw_format* time;
};

lxw_format* number_format(const XlsxLibrary& xlsx, lxw_workbook* book, const char* pattern) {
  lxw_format* format = xlsx.workbook_add_format(book);
  xlsx.format_set_num_format(format, pattern);
  return format;
}

Formats formats_of(const XlsxLibrary& xlsx, lxw_workbook* book) {
  lxw_format* header = xlsx.workbook_add_format(book);
  xlsx.format_set_bold(header);
  // ISO dates read the same in every language.
  return {header, number_format(xlsx, book, "0.0"), number_format(xlsx, book, "0"),
          number_format(xlsx, book, "yyyy-mm-dd"), number_format(xlsx, book, "hh:mm")};
}

// The characters of a UTF-8 text: its bytes but the continuation bytes.
std::size_t characters_of(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A cell holds at most 32,767 characters: a longer text, such as a station name of megabytes,
// is cut to them, on a character's edge.
std::string cell_text(std::string_view text) {
  constexpr std::size_t kMostCharacters = 32767;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (++characters > kMostCharacters) return std::string(text.substr(0, at));
  }
  return std::string(text);
}

// "yyyy-mm-dd" or "hh:nn" as libxlsxwriter's date and time; a time alone has no date.
lxw_datetime date_of(std::string_view text) {
  return {parse_integer(text.substr(0, 4)),
          parse_integer(text.substr(5, 2)),
          parse_integer(text.substr(8, 2)),
          0,
          0,
          0};
}
// A time is the record's own "hh:nn", copied from its export: one that is no clock time (any
// bytes may stand there) is written as the text it is.
std::optional<lxw_datetime> time_of(std::string_view text) {
  const auto two_digits = [&](std::size_t at, int most) -> std::optional<int> {
    if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') {
      return std::nullopt;
    }
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    if (value > most) return std::nullopt;
    return value;
  };
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  const std::optional<int> hour = two_digits(0, 23);
  const std::optional<int> minute = two_digits(3, 59);
  if (!hour || !minute) return std::nullopt;
  return lxw_datetime{0, 0, 0, *hour, *minute, 0};
}

// A sheet written a row at a time, as constant_memory mode needs. It keeps the first error of the
// library and the widest text of each column.
class Sheet {
 public:
  Sheet(const XlsxLibrary& xlsx, lxw_workbook* book, const char* name, const Formats& formats)
      : xlsx_(xlsx), sheet_(xlsx.workbook_add_worksheet(book, name)), formats_(formats) {
    if (sheet_ == nullptr) error_ = LXW_ERROR_CREATING_TMPFILE;
  }
  // Whether the library could add it (it makes a file for each sheet).
  bool added() const { return sheet_ != nullptr; }

  void header(std::string_view text) {
    if (error_ != LXW_NO_ERROR) return;
    const std::string cell = cell_text(text);
    keep(xlsx_.worksheet_write_string(sheet_, row_, column_, cell.c_str(), formats_.header),
         characters_of(text) + 2);
  }

  // A cell of the row's next column; an empty text leaves it empty.
  void cell(CellType type, std::string_view text) {
    if (!text.empty() && error_ == LXW_NO_ERROR) {
      keep(write(type, text), type == CellType::Date ? kDateWidth : characters_of(text) + 1);
    } else {
      ++column_;
    }
  }

  void next_row() {
    ++row_;
    column_ = 0;
  }

  // Freezes the header row and the first column, sets the columns' widths and the print set-up,
  // and tells the first error.
  lxw_error finish() {
    if (error_ != LXW_NO_ERROR) return error_;
    xlsx_.worksheet_freeze_panes(sheet_, 1, 1);
    if (const lxw_error set = set_print(); set != LXW_NO_ERROR) return set;
    for (std::size_t c = 0; c < widths_.size(); ++c) {
      const auto column = static_cast<lxw_col_t>(c);
      const auto width = static_cast<double>(std::min(widths_[c], kWidestColumn));
      const lxw_error set = xlsx_.worksheet_set_column(sheet_, column, column, width, nullptr);
      if (set != LXW_NO_ERROR) return set;
    }
    return LXW_NO_ERROR;
  }

 private:
  static constexpr std::size_t kDateWidth = 11;
  static constexpr std::size_t kWidestColumn = 60;
  static constexpr uint8_t kPaperA4 = 9;

  // Printed, a sheet is as wide as an A4 page held sideways, its pages as many as its rows need,
  // each with the header row and the first column (the date, the station) on it and numbered in
  // the footer: a page taken out of the pile still says what it holds.
  lxw_error set_print() {
    xlsx_.worksheet_set_landscape(sheet_);
    xlsx_.worksheet_set_paper(sheet_, kPaperA4);
    xlsx_.worksheet_fit_to_pages(sheet_, 1, 0);
    lxw_error set = xlsx_.worksheet_repeat_rows(sheet_, 0, 0);
    if (set == LXW_NO_ERROR) set = xlsx_.worksheet_repeat_columns(sheet_, 0, 0);
    if (set == LXW_NO_ERROR) set = xlsx_.worksheet_set_footer(sheet_, "&L&A&RPage &P of &N");
    return set;
  }

  lxw_error write(CellType type, std::string_view text) {
    switch (type) {
      case CellType::Date: {
        lxw_datetime date = date_of(text);
        return xlsx_.worksheet_write_datetime(sheet_, row_, column_, &date, formats_.date);
      }
      case CellType::Time: {
        std::optional<lxw_datetime> time = time_of(text);
        if (!time) break;
        return xlsx_.worksheet_write_datetime(sheet_, row_, column_, &*time, formats_.time);
      }
      case CellType::Number:
        return xlsx_.worksheet_write_number(
            sheet_, row_, column_, nearest_double(text),
            text.find('.') == std::string_view::npos ? formats_.whole : formats_.decimal);
      case CellType::Boolean:
        return xlsx_.worksheet_write_boolean(sheet_, row_, column_, text == "true" ? 1 : 0,
                                             nullptr);
      case CellType::Text:
        break;
    }
    const std::string cell = cell_text(text);
    return xlsx_.worksheet_write_string(sheet_, row_, column_, cell.c_str(), nullptr);
  }

  // Keeps the first error, and the width of the cell written, then moves to the next column.
  void keep(lxw_error written, std::size_t width) {
    if (error_ == LXW_NO_ERROR) error_ = written;
    if (widths_.size() <= column_) widths_.resize(column_ + 1, 0);
    widths_[column_] = std::max(widths_[column_], width);
    ++column_;
  }

  const XlsxLibrary& xlsx_;
  lxw_worksheet* sheet_;
  const Formats& formats_;
  lxw_error error_ = LXW_NO_ERROR;
  lxw_row_t row_ = 0;
  lxw_col_t column_ = 0;
  std::vector<std::size_t> widths_;
};

// The summary's columns: one per station and quantity that it keeps, and one for its time.
struct SummaryColumn {
  std::size_t station;
  Quantity quantity;
};

std::vector<SummaryColumn> summary_columns(const MonthReport& report) {
  std::vector<SummaryColumn> columns;
  for (const std::size_t station : reported_stations(report.stations)) {
    for (const Quantity q : quantities_of(report.stations.kinds[station])) {
      if (has_any_value(report.days, station, q)) columns.push_back({station, q});
    }
  }
  return columns;
}

void write_summary(Sheet& sheet, const MonthReport& report) {
  const std::vector<SummaryColumn> columns = summary_columns(report);
  sheet.header("Date");
  for (const SummaryColumn& column : columns) {
    const std::string station = report.stations.TabNomStations[column.station] + ' ';
    // The quantity's caption and its unit: "Tn °C".
    const QuantityDescription& quantity = quantity_description(column.quantity);
    const std::string caption = station + std::string(quantity.short_name);
    sheet.header(caption + ' ' + std::string(quantity.unit));
    if (quantity.timed) sheet.header(caption + " time");
  }
  for (const ReportDay& day : report.days) {
    sheet.next_row();
    sheet.cell(CellType::Date, iso_date(day.date));
    for (const SummaryColumn& column : columns) {
      // As the summary shows it, whatever the report left out.
      const DailyValue& value = day.value(column.station, column.quantity);
      const bool logged = value.differs_from_summary();
      sheet.cell(CellType::Number, logged ? value.logged.view() : std::string_view(value.text));
      if (quantity_description(column.quantity).timed) {
        sheet.cell(CellType::Time, logged ? value.logged_time : value.time);
      }
    }
  }
}

// A table's header row, and each of its rows, in the types of its columns.
template <std::size_t N>
void write_header(Sheet& sheet, const std::array<TableColumn, N>& columns) {
  for (const TableColumn& column : columns) sheet.header(column.name);
}

template <std::size_t N>
void write_row(Sheet& sheet, const std::array<TableColumn, N>& columns,
               const std::array<std::string_view, N>& cells) {
  sheet.next_row();
  for (std::size_t c = 0; c < N; ++c) sheet.cell(columns[c].type, cells[c]);
}

// The Figures sheet: the month table's columns, each figure's label, as the page heads its row,
// beside its code.
constexpr std::size_t kFigureColumn = [] {
  std::size_t c = 0;
  while (kMonthColumns[c].name != "figure") ++c;
  return c;
}();

void write_figures_header(Sheet& sheet) {
  for (std::size_t c = 0; c < kMonthColumns.size(); ++c) {
    sheet.header(kMonthColumns[c].name);
    if (c == kFigureColumn) sheet.header("label");
  }
}

void write_figures_row(Sheet& sheet, const MonthCells& cells) {
  sheet.next_row();
  for (std::size_t c = 0; c < kMonthColumns.size(); ++c) {
    sheet.cell(kMonthColumns[c].type, cells[c]);
    if (c != kFigureColumn) continue;
    const std::optional<FigureId> figure = figure_named(cells[c]);
    sheet.cell(CellType::Text, figure ? figure_heading(*figure) : std::string());
  }
}

// The workbook's title, and as its creation time the end of the last day it holds (midnight UTC
// after it): the same exports then give the same bytes, as the report's other files do.
lxw_error set_properties(const XlsxLibrary& xlsx, lxw_workbook* book, const MonthReport& report) {
  constexpr long long kSecondsPerDay = 86400;
  std::string title = "Tavrolin " + month_text(report.year, report.month);
  lxw_doc_properties properties{};
  properties.title = title.data();
  properties.created = static_cast<time_t>(
      (days_from_civil(report.year, report.month, 1) + report.days_summarised()) * kSecondsPerDay);
  return xlsx.workbook_set_properties(book, &properties);
}

std::string reason_of(const XlsxLibrary& xlsx, lxw_error error, int system_error) {
  // The library's own words where the system gave none.
  if (system_error == 0) return xlsx.lxw_strerror(error);
  return std::system_category().message(system_error);
}

}  // namespace

void write_workbook(const MonthReport& report, const std::vector<StationFigures>& figures,
                    const std::string& path, const std::string& shown_path) {
  // libxlsxwriter also tells its own failures on stderr, in lines of its own that name the file
  // as it opened it (/proc/self/fd/N); they are left as they are, since silencing them would mean
  // swapping the process's stderr. The run's own line, after them, names the workbook.
  std::optional<XlsxLibrary> loaded;
  try {
    loaded.emplace();
  } catch (const std::runtime_error& error) {
    throw RunError(std::string("cannot write the report: ") + error.what(), shown_path);
  }
  const XlsxLibrary& xlsx = *loaded;
  // Rows go to the library's temporary files as they are written, never held whole. Those files
  // are made in the workbook's own folder, which the run may write (a service may write nothing
  // else), and removed by the library as soon as they are opened: they are never left in TMPDIR.
  std::string folder = folder_of(shown_path);
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = folder.data();
  lxw_workbook* const book = xlsx.workbook_new_opt(path.c_str(), &options);
  if (book == nullptr) {
    throw RunError("cannot write the report: " + reason_of(xlsx, LXW_ERROR_MEMORY_MALLOC_FAILED, 0),
                   shown_path);
  }
  lxw_error error = set_properties(xlsx, book, report);
  const Formats formats = formats_of(xlsx, book);
  Sheet summary(xlsx, book, "Summary", formats);
  if (!summary.added()) {
    // The library's close fails on a workbook without a single sheet: it is only freed.
    const int system_error = errno;
    xlsx.lxw_workbook_free(book);
    throw RunError(
        "cannot write the report: " + reason_of(xlsx, LXW_ERROR_CREATING_TMPFILE, system_error),
        shown_path);
  }
  write_summary(summary, report);
  Sheet days(xlsx, book, "Days", formats);
  write_header(days, kTidyColumns);
  for_each_tidy_row(report, [&](const TidyCells& cells) { write_row(days, kTidyColumns, cells); });
  Sheet month(xlsx, book, "Figures", formats);
  write_figures_header(month);
  for_each_month_row(report, figures,
                     [&](const MonthCells& cells) { write_figures_row(month, cells); });
  Sheet episodes(xlsx, book, "Episodes", formats);
  write_header(episodes, kEpisodeColumns);
  for_each_episode_row(report, [&](const QcEpisode&, const EpisodeCells& cells) {
    write_row(episodes, kEpisodeColumns, cells);
  });
  Sheet day_by_day(xlsx, book, "Day by day", formats);
  write_header(day_by_day, kDayByDayColumns);
  for_each_day_by_day_row(
      report, [&](const DayByDayCells& cells) { write_row(day_by_day, kDayByDayColumns, cells); });
  for (Sheet* sheet : {&summary, &days, &month, &episodes, &day_by_day}) {
    const lxw_error finished = sheet->finish();
    if (error == LXW_NO_ERROR) error = finished;
  }
  errno = 0;
  const lxw_error closed = xlsx.workbook_close(book);
  const int system_error = errno;
  if (error == LXW_NO_ERROR && closed != LXW_NO_ERROR) error = closed;
  if (error != LXW_NO_ERROR) {
    throw RunError("cannot write the report: " +
                       reason_of(xlsx, error, closed != LXW_NO_ERROR ? system_error : 0),
                   shown_path);
  }
}

}  // namespace tavrolin
