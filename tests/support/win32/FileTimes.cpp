#include "tests/support/FileTimes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32/WideName.h"

namespace testing_support {

void SetModificationTime(const std::string& name, const timespec& when) {
  constexpr std::int64_t kUnixEpochInFileTime = 116444736000000000;
  const std::int64_t ticks = kUnixEpochInFileTime +
                             static_cast<std::int64_t>(when.tv_sec) * 10'000'000 +
                             when.tv_nsec / 100;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
  time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
  HANDLE file = CreateFileW(platform::WideName(name).c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "opening " << name << " to set its time: error " << GetLastError();
    return;
  }
  if (!SetFileTime(file, nullptr, nullptr, &time)) {
    ADD_FAILURE() << "setting the time of " << name << ": error " << GetLastError();
  }
  CloseHandle(file);
}

}  // namespace testing_support
