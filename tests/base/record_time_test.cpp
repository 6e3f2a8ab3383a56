/*
 * Checks how the fields of a date and time text are cut out by position, how the strict readers
 * turn such a text into a value or refuse it, and how date_text writes the layout they read. A
 * short text gives fields that are cut short or empty, where the readers give no value. The
 * readers take dd/mm/yyyy hh:mm, with or without :ss, and nothing after it.
 */
#include "base/record_time.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrolin {
namespace {

TEST(RecordTime, FieldsAreTakenByPositionAndCutShortByAShortText) {
  constexpr std::string_view cell = "07/03/2024 18:05 trailing";
  EXPECT_EQ(field_of(cell, kDateTimeField), "07/03/2024 18:05");
  EXPECT_EQ(field_of(cell, kDateField), "07/03/2024");
  EXPECT_EQ(field_of(cell, kTimeField), "18:05");
  EXPECT_EQ(field_of(cell, kDayField), "07");
  EXPECT_EQ(field_of(cell, kMonthField), "03");
  EXPECT_EQ(field_of(cell, kYearField), "2024");
  EXPECT_EQ(field_of(cell, kHourField), "18");
  EXPECT_EQ(field_of(cell, kMinuteField), "05");
  EXPECT_EQ(field_of("07/03/2024 1", kTimeField), "1");
  // The text ends at the first digit of the hour, so the minutes would start past its end.
  EXPECT_EQ(field_of("07/03/2024 1", kMinuteField), "");
  EXPECT_EQ(field_of("07/03/2024", kTimeField), "");
  EXPECT_EQ(field_of("", kDayField), "");
}

TEST(RecordTime, DateTimesAreReadStrictly) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> seconds;
  };
  // 29/02/2024 is day 19782, and 12:30 is 45000 seconds: 19782 * 86400 + 45000 = 1709209800. The
  // seconds of the years 1 and 9999 do not fit in 32 bits.
  const Case cases[] = {
      {"01/01/1970 00:00", 0},
      {"01/01/1970 00:00:01", 1},
      {"31/12/1969 23:00", -3600},
      {"29/02/2024 12:30", 1709209800},
      {"31/03/2024 23:59:59", 1711929599},
      {"01/01/0001 00:00", -62135596800},
      {"31/12/9999 23:59:59", 253402300799},
      {"29/02/2023 12:30", std::nullopt},  // no such day
      {"01/13/2024 00:00", std::nullopt},
      {"00/01/2024 00:00", std::nullopt},
      {"01/01/0000 00:00", std::nullopt},
      {"01/01/2024 24:00", std::nullopt},
      {"01/01/2024 23:60", std::nullopt},
      {"01/01/2024 23:59:60", std::nullopt},
      {"1/01/2024 00:00", std::nullopt},
      {"01-01-2024 00:00", std::nullopt},
      {"01/01/2024T00:00", std::nullopt},
      {"01/01/2024 00.00", std::nullopt},
      {"01/01/2024 00:00.00", std::nullopt},
      {"01/01/2024 0a:00", std::nullopt},
      {"+1/01/2024 00:00", std::nullopt},
      {"01/01/2024 00:00 ", std::nullopt},
      {"01/01/2024", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) {
    EXPECT_EQ(seconds_since_1970(text), seconds) << text;
    // Both readers must accept and refuse the same texts.
    EXPECT_EQ(read_date_time(text).has_value(), seconds.has_value()) << text;
  }
  const auto t = read_date_time("07/03/2024 18:05:09");
  ASSERT_TRUE(t);
  EXPECT_EQ((std::array{t->year, t->month, t->day, t->hour, t->minute, t->second}),
            (std::array{2024, 3, 7, 18, 5, 9}));
}

TEST(RecordTime, DateTextPutsTheFieldsWhereTheyAreRead) {
  EXPECT_EQ(date_text(7, 3, 2024), "07/03/2024");
  // The time is added because a date alone is refused.
  const std::string text = date_text(29, 2, 2024) + " 00:00";
  EXPECT_EQ(seconds_since_1970(text), 1709164800);
}

}  // namespace
}  // namespace tavrolin
