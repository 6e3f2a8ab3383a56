/*
 * Checks how a logger's date and time text is cut into fields, turned into numbers and refused
 * when it names no real moment. Two levels of strictness are held apart: read_date_time and
 * seconds_since_1970 refuse anything but an exact, complete stamp, while require_calendar_stamp
 * objects only when the digits in place give an impossible date or time. Every reading takes its
 * fields at fixed positions, so date_text has to pad what it writes for its output to be read
 * back.
 */
#include "base/record_time.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.hpp"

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
  // The time starts at index 11, so this 12-character text leaves it one character, while the
  // minutes would start beyond the end and come out empty instead of failing.
  EXPECT_EQ(field_of("07/03/2024 1", kTimeField), "1");
  EXPECT_EQ(field_of("07/03/2024 1", kMinuteField), "");
  EXPECT_EQ(field_of("07/03/2024", kTimeField), "");
  EXPECT_EQ(field_of("", kDayField), "");
}

TEST(RecordTime, DateTimesAreReadStrictly) {
  struct Case {
    std::string_view text;
    // Empty when the text must be refused.
    std::optional<std::int64_t> seconds;
  };
  // Seconds are counted without any legal-time offset: 31/03/2024 23:59:59 gives 1711929599, one
  // second short of midnight UTC on 1 April, though summer time is then in force. Accepted texts
  // have exactly 16 or 19 characters, so even one trailing space is refused.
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
    // Both functions must accept the same texts, or a stamp could have fields but no count of
    // seconds.
    EXPECT_EQ(read_date_time(text).has_value(), seconds.has_value()) << text;
  }
  const auto t = read_date_time("07/03/2024 18:05:09");
  // An assertion, not an expectation, since the next check dereferences the optional.
  ASSERT_TRUE(t);
  EXPECT_EQ((std::array{t->year, t->month, t->day, t->hour, t->minute, t->second}),
            (std::array{2024, 3, 7, 18, 5, 9}));
}

// The message require_calendar_stamp gives for the first of the stamps it refuses; "" when every
// one passes.
std::string stamp_error(const std::vector<std::string_view>& stamps) {
  try {
    // The stamps go through in order, so a case can put good ones before a bad one and show that
    // they do not let it pass.
    for (const std::string_view stamp : stamps) require_calendar_stamp(stamp);
  } catch (const RunError& error) {
    return error.message();
  }
  return "";
}

TEST(RecordTime, AStampOfDigitsMustBeACalendarDateAndTime) {
  struct Case {
    std::vector<std::string_view> stamps;
    std::string_view message;
  };
  // A bad date is quoted alone, in 10 characters; when only the time is bad, the first 16 are
  // quoted, so "trailing" is dropped from the message.
  const Case cases[] = {
      {{"29/02/2024 23:59", "01/03/2024 00:00:30", "31/12/9999 00:00"}, ""},
      {{"32/03/2024 10:00"}, R"("32/03/2024" is not a valid date)"},
      {{"00/03/2024 10:00"}, R"("00/03/2024" is not a valid date)"},
      {{"31/02/2024 10:00"}, R"("31/02/2024" is not a valid date)"},
      {{"29/02/2023 10:00"}, R"("29/02/2023" is not a valid date)"},
      {{"15/13/2024 10:00"}, R"("15/13/2024" is not a valid date)"},
      {{"15/00/2024 10:00"}, R"("15/00/2024" is not a valid date)"},
      {{"15/03/0000 10:00"}, R"("15/03/0000" is not a valid date)"},
      {{"15/03/2024 24:00"}, R"("15/03/2024 24:00" is not a valid date and time)"},
      {{"15/03/2024 12:60 trailing"}, R"("15/03/2024 12:60" is not a valid date and time)"},
      // Every record's time is looked at, whatever the records before it.
      {{"15/03/2024 10:00", "15/03/2024 10:01", "15/03/2024 25:00"},
       R"("15/03/2024 25:00" is not a valid date and time)"},
      {{"15/03/2024 10:00", "15/03/2024 10:01", "31/03/2024 10:02", "32/03/2024 10:03"},
       R"("32/03/2024" is not a valid date)"},
      // A bad date is no less bad the second time.
      {{"15/03/2024 10:00", "31/02/2024 10:00", "31/02/2024 10:00"},
       R"("31/02/2024" is not a valid date)"},
      // Fields that are no numbers are for the reading that parses them; an empty cell passes,
      // as does a date without a time and separators that are not looked at.
      {{"3x/03/2024 10:00", "15/03/2024 2x:00", "", "15/03/2024", "15-03-2024 10:00",
        "15/03/2024 9:00", "+1/03/2024 10:00"},
       ""},
  };
  for (const auto& [stamps, message] : cases) {
    // The last stamp labels a failure, so each case needs at least one: back() on an empty vector
    // is undefined.
    EXPECT_EQ(stamp_error(stamps), message) << stamps.back();
  }
}

TEST(RecordTime, DateTextPutsTheFieldsWhereTheyAreRead) {
  EXPECT_EQ(date_text(7, 3, 2024), "07/03/2024");
  const std::string text = date_text(29, 2, 2024) + " 00:00";
  // This is the 12:30 case above less its 45000 seconds: 1709209800 - 45000 = 1709164800.
  EXPECT_EQ(seconds_since_1970(text), 1709164800);
}

}  // namespace
}  // namespace tavrolin
