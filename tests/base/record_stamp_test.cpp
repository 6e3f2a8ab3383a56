#include "base/record_stamp.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/calendar.hpp"
#include "base/legal_time.hpp"
#include "base/record_time.hpp"

namespace tavrolin {
namespace {

// One reader through a run of cells, as a walk meets them: each answer is the strict reading of
// the cell's first 16 characters with the whole day's offset, whatever the cells before it, so
// that the date remembered never lets a bad clock time or a bad date through.
TEST(StampReader, EachCellReadAsItsOwnFirstSixteenCharacters) {
  const char* const cells[] = {
      "01/03/2024 00:00",
      "01/03/2024 00:01",
      "01/03/2024 23:59",
      "01/03/2024 24:00",
      "01/03/2024 12:60",
      "01/03/2024 1:00",
      "01/03/2024 12-00",
      "01/03/2024T12:00",
      "01/03/2024 12:0x",
      "01/03/2024",
      "01/03/2024 12:00:30",
      "01/03/2024 12:00 and more",
      "",
      "30/02/2024 10:00",
      "01/03/2024 10:00",
      "29/02/2023 10:00",
      "29/02/2024 10:00",
      "31/03/2024 01:30",
      "31/03/2024 x1:30",
      "27/10/2024 02:30",
      "15/13/2024 10:00",
      "27/10/2024 02:31",
      "1/03/2024 10:00",
  };
  StampReader reader;
  for (const char* const cell : cells) {
    SCOPED_TRACE(cell);
    const std::string text = cell;
    const RecordStamp& stamp = reader.read(text);
    const auto expected = read_date_time(text.substr(0, 16));
    ASSERT_EQ(stamp.real, expected.has_value());
    if (!expected) continue;
    EXPECT_EQ(stamp.day, days_from_civil(expected->year, expected->month, expected->day));
    EXPECT_EQ(stamp.minutes, expected->hour * 60 + expected->minute);
    EXPECT_EQ(stamp.offset, HiverEteDate(text));
    EXPECT_EQ(stamp.instant().utc(),
              utc_midnight(stamp.day) + Minutes{stamp.minutes} - Hours{stamp.offset});
  }
}

}  // namespace
}  // namespace tavrolin
