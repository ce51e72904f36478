#include "engine/HttpDate.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "platform/FileCalls.h"

namespace engine {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMillisecondsPerDay = kSecondsPerDay * 1000;
// Day numbers of 1 January 1970, 1 January 0001 and 31 December 9999.
constexpr std::int64_t kUnixEpochDay = 25569;
constexpr std::int64_t kFirstShownDay = -693593;
constexpr std::int64_t kLastShownDay = 2958465;

// Division and remainder that round towards minus infinity (b > 0).
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b < 0 ? 1 : 0);
}
std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
  std::int64_t remainder = a % b;
  return remainder < 0 ? remainder + b : remainder;
}

// A date-time split into its day number and the milliseconds of that day.
struct DayAndTime {
  std::int64_t day;
  std::int64_t millisecond;
};

// Splits `value` after rounding to whole milliseconds; nothing for values that HttpDateText
// cannot show.
std::optional<DayAndTime> SplitDateTime(TDateTime value) {
  // A coarse range test first, so that the conversions below stay defined.
  if (!(value > kFirstShownDay - 1 && value < kLastShownDay + 1)) return std::nullopt;
  double whole = std::trunc(value);
  auto day = static_cast<std::int64_t>(whole);
  auto millisecond =
      static_cast<std::int64_t>(std::round(std::fabs(value - whole) * kMillisecondsPerDay));
  // Rounding may carry into the next day; before day 0 the fraction counts forward as well.
  std::int64_t sinceDayZero = day * kMillisecondsPerDay + millisecond;
  DayAndTime parts{FloorDiv(sinceDayZero, kMillisecondsPerDay),
                   FloorMod(sinceDayZero, kMillisecondsPerDay)};
  if (parts.day < kFirstShownDay || parts.day > kLastShownDay) return std::nullopt;
  return parts;
}

}  // namespace

TDateTime UnixTimeToDateTime(std::int64_t seconds, std::int64_t nanoseconds) {
  std::int64_t day = FloorDiv(seconds, kSecondsPerDay) + kUnixEpochDay;
  double fraction = (static_cast<double>(FloorMod(seconds, kSecondsPerDay)) +
                     static_cast<double>(nanoseconds) / 1e9) /
                    kSecondsPerDay;
  return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

std::string HttpDateText(TDateTime value) {
  std::optional<DayAndTime> parts = SplitDateTime(value);
  if (!parts) return {};
  using namespace std::chrono;
  year_month_day date{sys_days{days{parts->day - kUnixEpochDay}}};
  // Monday is 0; day 0 was a Saturday.
  auto weekday = static_cast<int>(FloorMod(parts->day - 2, 7));
  auto month = static_cast<int>(static_cast<unsigned>(date.month()));
  auto second = static_cast<int>(parts->millisecond / 1000);

  // Written digit by digit: this runs for every document answer, and a formatted print costs
  // several times as much. Every field is two digits, the year (1 to 9999) four.
  std::string text = "Ddd, 00 Mmm 0000 00:00:00";
  const auto put = [&text](std::size_t at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10)
      text[at + i] = static_cast<char>('0' + value % 10);
  };
  text.replace(0, 3, &"MonTueWedThuFriSatSun"[3 * weekday], 3);
  put(5, static_cast<int>(unsigned(date.day())), 2);
  text.replace(8, 3, &"JanFebMarAprMayJunJulAugSepOctNovDec"[3 * (month - 1)], 3);
  put(12, static_cast<int>(date.year()), 4);
  put(17, second / 3600, 2);
  put(20, second / 60 % 60, 2);
  put(23, second % 60, 2);
  return text;
}

TDateTime FileLastWriteDate(const std::string& name) {
  timespec last_write{};
  if (!platform::LastWriteTimeOf(name, last_write)) return 0;
  return FileTimeToDateTime(last_write);
}

TDateTime FileTimeToDateTime(const timespec& time) {
  // The whole seconds only: rounding the fraction could show the next second, even the next day.
  TDateTime date = UnixTimeToDateTime(time.tv_sec, 0);
  return SplitDateTime(date) ? date : 0;
}

}  // namespace engine
