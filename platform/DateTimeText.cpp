/*
 * Turns a LocalDateTime into text in two ways: FormatDateTime scans its pattern left to right,
 * replacing each token from kTokens with the matching field, zero-padded, and copying every other
 * character; RegionalDateTimeText converts the value to a std::tm through ToTm and lets strftime
 * apply the locale's formats.
 */
#include "platform/DateTimeText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace platform {

namespace {

struct PatternToken {
  std::string_view text;
  int LocalDateTime::*field;
  int width;
};

// At each position the tokens are tried in this order, and the first one that starts the rest of
// the pattern wins. So "MMM" gives the padded month followed by a literal "M".
constexpr PatternToken kTokens[] = {
    {"YYYY", &LocalDateTime::Year, 4}, {"MM", &LocalDateTime::Month, 2},
    {"DD", &LocalDateTime::Day, 2},    {"HH", &LocalDateTime::Hour, 2},
    {"NN", &LocalDateTime::Minute, 2}, {"SS", &LocalDateTime::Second, 2},
};

std::string ZeroPadded(int number, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, number);
  return text;
}

// The C library's view of value; weekday and day of the year are filled in for locales whose
// formats show them.
std::tm ToTm(const LocalDateTime& value) {
  using namespace std::chrono;
  const year_month_day date{year{value.Year}, month{static_cast<unsigned>(value.Month)},
                            day{static_cast<unsigned>(value.Day)}};
  const sys_days days{date};
  std::tm tm{};
  tm.tm_year = value.Year - 1900;
  tm.tm_mon = value.Month - 1;
  tm.tm_mday = value.Day;
  tm.tm_hour = value.Hour;
  tm.tm_min = value.Minute;
  tm.tm_sec = value.Second;
  tm.tm_wday = static_cast<int>(weekday{days}.c_encoding());
  // Days since January 1 of the same year: January 1 gives 0 and February 1 gives 31.
  tm.tm_yday = (days - sys_days{year{value.Year} / January / 1}).count();
  tm.tm_isdst = -1;
  return tm;
}

std::string FormatTm(const char* format, const std::tm& tm) {
  char text[256];
  // strftime returns 0 when the result does not fit in 256 bytes, so the text is then empty.
  const std::size_t length = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, length);
}

}  // namespace

std::string FormatDateTime(std::string_view pattern, const LocalDateTime& value) {
  std::string text;
  while (!pattern.empty()) {
    bool matched = false;
    for (const PatternToken& token : kTokens) {
      if (pattern.starts_with(token.text)) {
        text += ZeroPadded(value.*token.field, token.width);
        pattern.remove_prefix(token.text.size());
        matched = true;
        break;
      }
    }
    if (!matched) {
      text += pattern.front();
      pattern.remove_prefix(1);
    }
  }
  return text;
}

std::string RegionalDateTimeText(const LocalDateTime& value) {
  const std::tm tm = ToTm(value);
  std::string text = FormatTm("%x", tm);
  // A value at exactly midnight shows its date alone.
  if (value.Hour != 0 || value.Minute != 0 || value.Second != 0) text += ' ' + FormatTm("%X", tm);
  return text;
}

}  // namespace platform
