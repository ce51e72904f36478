#include "platform/LockedAppend.h"

#include <windows.h>

#include <cerrno>

#include "platform/FileCalls.h"
#include "platform/InOutError.h"

namespace platform {

void AppendLocked(const std::string& path, std::string_view bytes) {
  int error = 0;
  const FileHandle file = OpenFileToAppend(path, error);
  if (file == kNoFile) throw EInOutError(error);
  // The whole file, locked without waiting: waiting for another holder would stop every
  // connection with it. Closing the handle releases the lock.
  OVERLAPPED whole{};
  if (!LockFileEx(reinterpret_cast<HANDLE>(file),
                  LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                  &whole)) {
    error = GetLastError() == ERROR_LOCK_VIOLATION ? EAGAIN : EIO;
    CloseFile(file);
    throw EInOutError(error);
  }
  while (!bytes.empty()) {
    const std::ptrdiff_t n = WriteToFile(file, bytes.data(), bytes.size(), error);
    if (n <= 0) {
      CloseFile(file);
      throw EInOutError(n < 0 ? error : EIO);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (const int closeError = CloseFile(file)) throw EInOutError(closeError);
}

}  // namespace platform
