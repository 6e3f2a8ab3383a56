#include "run/file_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/calendar.hpp"

namespace tavrolin {
namespace {

bool same(std::optional<YearMonth> a, YearMonth b) {
  return a && a->year == b.year && a->month == b.month;
}

// Every month of a name built is found again in it, at the edges of the months and the years.
TEST(FileNames, AnExportNameBuiltIsReadBackAsItsMonth) {
  for (const YearMonth month : {YearMonth{1000, 1}, YearMonth{2024, 2}, YearMonth{2024, 12},
                                YearMonth{1999, 10}, YearMonth{9999, 9}}) {
    const std::string name = export_file_name("", month);
    EXPECT_TRUE(same(export_month(name), month)) << name;
  }
  EXPECT_EQ(export_file_name("/data/", {2024, 3}), "/data/Quarn_2024-03.txt");
  EXPECT_EQ(summary_file_name("/data/", {2024, 3}), "/data/Tavrolin_2024-03.csv");
}

// A name that is no export's gives no month: another extension, the summary's own name, a
// month out of range, a short year, a folder in front, a suffix or a case changed.
TEST(FileNames, OtherNamesGiveNoMonth) {
  for (const char* name :
       {"Quarn_2024-03.csv", "Tavrolin_2024-03.csv", "Quarn_2024-13.txt", "Quarn_2024-00.txt",
        "Quarn_202-03.txt", "Quarn_2024-3.txt", "Quarn_2024_03.txt", "dir/Quarn_2024-03.txt",
        "Quarn_2024-03.txt~", "quarn_2024-03.txt", "Quarn_2024-03.TXT", "Quarn_+024-03.txt", ""}) {
    EXPECT_FALSE(export_month(name).has_value()) << name;
  }
  EXPECT_FALSE(export_month(summary_file_name("", {2024, 3})).has_value());
}

}  // namespace
}  // namespace tavrolin
