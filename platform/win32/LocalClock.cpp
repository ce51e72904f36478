#include <windows.h>

#include "platform/DateTimeText.h"
#include "platform/win32/FileTime.h"

namespace platform {

namespace {

LocalDateTime FromSystemTime(const SYSTEMTIME& time) {
  return LocalDateTime{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

}  // namespace

LocalDateTime Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return FromSystemTime(now);
}

LocalDateTime LocalTimeOf(const timespec& time) {
  const FILETIME file = ToFileTime(time);
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  // The time zone's rule for that date, daylight saving time included.
  if (!FileTimeToSystemTime(&file, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return {};
  return FromSystemTime(local);
}

}  // namespace platform
