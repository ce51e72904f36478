/*
 * Sets a file's last-write time for tests; failures become non-fatal gtest failures, so the
 * calling test carries on.
 */
#include "tests/support/FileTimes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/FileTime.h"
#include "platform/win32/WideName.h"

namespace testing_support {

void SetModificationTime(const std::string& name, const timespec& when) {
  const FILETIME time = platform::ToFileTime(when);
  // Backup semantics lets directories open too, and the broad sharing flags let the open succeed
  // while the test still holds other handles.
  HANDLE file = CreateFileW(platform::WideName(name).c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "opening " << name << " to set its time: error " << GetLastError();
    return;
  }
  // Null pointers leave the creation and access times unchanged.
  if (!SetFileTime(file, nullptr, nullptr, &time)) {
    ADD_FAILURE() << "setting the time of " << name << ": error " << GetLastError();
  }
  CloseHandle(file);
}

}  // namespace testing_support
