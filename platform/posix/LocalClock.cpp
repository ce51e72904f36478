/*
 * Gives the local calendar date and time of now or of a file time, with the full year and months
 * counted from one; fractions of seconds are dropped.
 */
#include <ctime>

#include "platform/DateTimeText.h"

namespace platform {

namespace {

LocalDateTime LocalOf(std::time_t seconds) {
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

}  // namespace

LocalDateTime Now() {
  return LocalOf(std::time(nullptr));
}

LocalDateTime LocalTimeOf(const timespec& time) {
  return LocalOf(time.tv_sec);
}

}  // namespace platform
