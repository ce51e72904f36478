#include <windows.h>

#include "platform/DateTimeText.h"

namespace platform {

LocalDateTime Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalDateTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace platform
