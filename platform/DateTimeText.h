// The local clock and the date and time texts of the display, the log and the built-in pages.
//
// RegionalDateTimeText follows the LC_TIME locale, so the program calls setlocale(LC_TIME, "")
// once at start; without that the C library keeps the "C" locale's formats.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace platform {

// A local calendar date and time of day, to the second.
struct LocalDateTime {
  int Year = 0;    // four digits, e.g. 2024
  int Month = 0;   // 1 to 12
  int Day = 0;     // 1 to 31
  int Hour = 0;    // 0 to 23
  int Minute = 0;  // 0 to 59
  int Second = 0;  // 0 to 60 (a leap second)
};

// The local clock now, in the machine's time zone.
LocalDateTime Now();
// The local calendar time of a UTC file time, in the machine's time zone as it was then.
LocalDateTime LocalTimeOf(const timespec& time);

// Writes value by a pattern: YYYY is the year, MM the month, DD the day, HH the hour, NN the
// minute and SS the second, each with leading zeros; every other character is copied, so ":"
// and "/" stand for themselves ("HH:NN:SS YYYY/MM/DD" gives "14:30:05 2024/01/31").
std::string FormatDateTime(std::string_view pattern, const LocalDateTime& value);

// The locale's short date (strftime "%x"), then, unless hour, minute and second are all zero,
// a blank and the locale's long time ("%X").
std::string RegionalDateTimeText(const LocalDateTime& value);

}  // namespace platform
