/*
 * Tests the date and time text helpers: FormatDateTime fills the letter tokens of a pattern from a
 * LocalDateTime, RegionalDateTimeText writes the short date and long time of the current locale,
 * and Now reads the present local time.
 */
#include "platform/DateTimeText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace platform {
namespace {

TEST(FormatDateTime, FillsEachTokenWithLeadingZeros) {
  const LocalDateTime afternoon{2024, 1, 31, 14, 30, 5};
  const LocalDateTime morning{2005, 3, 7, 9, 4, 2};
  struct Case {
    const char* pattern;
    const LocalDateTime& value;
    const char* text;
  };
  // Two values are used so that single-digit fields, as in 09:04:02 on 2005/03/07, show the zero
  // padding; single letters and a lower-case hh are expected to pass through unchanged, and an
  // empty pattern gives empty text.
  const Case cases[] = {
      {"HH:NN:SS", afternoon, "14:30:05"},
      {"HH:NN:SS YYYY/MM/DD", afternoon, "14:30:05 2024/01/31"},
      {"YYYYMMDD HHNNSS ", afternoon, "20240131 143005 "},
      {"HH:NN:SS YYYY/MM/DD", morning, "09:04:02 2005/03/07"},
      {"YYYYMMDD HHNNSS ", morning, "20050307 090402 "},
      {"[HH:NN:SS YYYY/MM/DD Log file opened.]", afternoon,
       "[14:30:05 2024/01/31 Log file opened.]"},
      {"Y-M-D-H hh", afternoon, "Y-M-D-H hh"},
      {"", afternoon, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, c.value), c.text) << c.pattern;
}

TEST(RegionalDateTimeText, ShortDateAndLongTimeOfTheLocale) {
  // Setting LC_TIME to "C" first fixes the month/day/two-digit-year order and the 24-hour time
  // that the expected text depends on.
  ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
  EXPECT_EQ(RegionalDateTimeText({2024, 1, 31, 14, 30, 5}), "01/31/24 14:30:05");
  EXPECT_EQ(RegionalDateTimeText({2024, 1, 31, 0, 0, 1}), "01/31/24 00:00:01");
}

TEST(RegionalDateTimeText, MidnightShowsTheDateOnly) {
  ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
  // At exactly 00:00:00 the time part is left off, while 00:00:01 in the previous test keeps it.
  EXPECT_EQ(RegionalDateTimeText({2024, 2, 29, 0, 0, 0}), "02/29/24");
}

TEST(Now, IsAValidLocalDateTime) {
  const LocalDateTime now = Now();
  EXPECT_GE(now.Year, 2024);
  EXPECT_GE(now.Month, 1);
  EXPECT_LE(now.Month, 12);
  EXPECT_GE(now.Day, 1);
  EXPECT_LE(now.Day, 31);
  EXPECT_LE(now.Hour, 23);
  EXPECT_LE(now.Minute, 59);
}

}  // namespace
}  // namespace platform
