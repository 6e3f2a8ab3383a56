#include "report/xlsx_library.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tavrolin {
namespace {

// The workbook's library is found by its name when a workbook is written; a library that is not
// there, or that lacks one of its functions, is told in the loader's own words.
TEST(XlsxLibrary, LoadsItsFunctionsOrSaysWhyNot) {
  const XlsxLibrary loaded;
  EXPECT_NE(loaded.workbook_new_opt, nullptr);
  EXPECT_NE(loaded.lxw_strerror, nullptr);
  EXPECT_STREQ(loaded.lxw_strerror(LXW_NO_ERROR), "No error.");

  struct Case {
    const char* name;
    std::string in_message;
  };
  for (const Case& c : {Case{"libtavrolin-none.so.9", "libtavrolin-none.so.9"},
                        Case{"libm.so.6", "workbook_new_opt"}}) {
    try {
      const XlsxLibrary wrong(c.name);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.in_message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace tavrolin
