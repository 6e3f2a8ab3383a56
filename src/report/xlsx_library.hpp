#pragma once

// libxlsxwriter, loaded by a run when it writes a workbook and not before. Linked in, it and the
// libraries it needs (OpenSSL's libcrypto, minizip and zlib) cost every run some 1.4 ms of loading
// at its start, a twentieth of a run over a month of one-minute records, though only a run with
// --report writes a workbook.

#include <xlsxwriter.h>

namespace tavrolin {

// The library's functions that the workbook calls, each with the prototype of its name.
class XlsxLibrary {
 public:
  // Loads the library by its name, the one the build found by default, and finds its functions;
  // throws std::runtime_error with the loader's message when it cannot.
  explicit XlsxLibrary(const char* name = TAVROLIN_XLSXWRITER_SONAME);
  ~XlsxLibrary();
  XlsxLibrary(const XlsxLibrary&) = delete;
  XlsxLibrary& operator=(const XlsxLibrary&) = delete;

  decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
  decltype(&::workbook_add_format) workbook_add_format = nullptr;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
  decltype(&::workbook_set_properties) workbook_set_properties = nullptr;
  decltype(&::workbook_close) workbook_close = nullptr;
  decltype(&::lxw_workbook_free) lxw_workbook_free = nullptr;
  decltype(&::format_set_bold) format_set_bold = nullptr;
  decltype(&::format_set_num_format) format_set_num_format = nullptr;
  decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
  decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
  decltype(&::worksheet_write_boolean) worksheet_write_boolean = nullptr;
  decltype(&::worksheet_write_datetime) worksheet_write_datetime = nullptr;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
  decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
  decltype(&::worksheet_set_landscape) worksheet_set_landscape = nullptr;
  decltype(&::worksheet_set_paper) worksheet_set_paper = nullptr;
  decltype(&::worksheet_fit_to_pages) worksheet_fit_to_pages = nullptr;
  decltype(&::worksheet_repeat_rows) worksheet_repeat_rows = nullptr;
  decltype(&::worksheet_repeat_columns) worksheet_repeat_columns = nullptr;
  decltype(&::worksheet_set_footer) worksheet_set_footer = nullptr;
  decltype(&::lxw_strerror) lxw_strerror = nullptr;

 private:
  void* handle_ = nullptr;
};

}  // namespace tavrolin
