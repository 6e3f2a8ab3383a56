/*
 * Opens libxlsxwriter with dlopen and fills one function pointer per library call, so a
 * constructed object has them all set. The first name that cannot be resolved ends construction
 * with an exception. The pointers lead into the loaded library, so they must not be called once
 * the object is destroyed.
 */
#include "report/xlsx_library.hpp"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace tavrolin {

namespace {

// The loader's last message, or `fallback` when it gave none.
std::string loader_message(const char* fallback) {
  // dlerror clears its message as it returns it, so it is called once and the result kept.
  const char* const message = ::dlerror();
  return message != nullptr ? message : fallback;
}

}  // namespace

// RTLD_NOW makes unresolved function references fail here, not at a later call; RTLD_LOCAL keeps
// the library's symbols out of later libraries' lookups.
XlsxLibrary::XlsxLibrary(const char* name) : handle_(::dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) throw std::runtime_error(loader_message(name));
  const auto find = [this](auto& function, const char* name) {
    void* const symbol = ::dlsym(handle_, name);
    if (symbol == nullptr) {
      // Copied before dlclose, which may replace the loader's message. The handle is closed by
      // hand because a constructor that throws never reaches its destructor.
      const std::string message = loader_message(name);
      ::dlclose(handle_);
      throw std::runtime_error(message);
    }
    // A function's address comes back as a data pointer: POSIX makes the two convertible.
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
  };
  find(workbook_new_opt, "workbook_new_opt");
  find(workbook_add_format, "workbook_add_format");
  find(workbook_add_worksheet, "workbook_add_worksheet");
  find(workbook_set_properties, "workbook_set_properties");
  find(workbook_close, "workbook_close");
  find(lxw_workbook_free, "lxw_workbook_free");
  find(format_set_bold, "format_set_bold");
  find(format_set_num_format, "format_set_num_format");
  find(worksheet_write_string, "worksheet_write_string");
  find(worksheet_write_number, "worksheet_write_number");
  find(worksheet_write_boolean, "worksheet_write_boolean");
  find(worksheet_write_datetime, "worksheet_write_datetime");
  find(worksheet_freeze_panes, "worksheet_freeze_panes");
  find(worksheet_set_column, "worksheet_set_column");
  find(worksheet_set_landscape, "worksheet_set_landscape");
  find(worksheet_set_paper, "worksheet_set_paper");
  find(worksheet_fit_to_pages, "worksheet_fit_to_pages");
  find(worksheet_repeat_rows, "worksheet_repeat_rows");
  find(worksheet_repeat_columns, "worksheet_repeat_columns");
  find(worksheet_set_footer, "worksheet_set_footer");
  find(lxw_strerror, "lxw_strerror");
}

// The handle is never null here, since the constructor throws when dlopen fails.
XlsxLibrary::~XlsxLibrary() {
  ::dlclose(handle_);
}

}  // namespace tavrolin
