// What one look at an open file tells on Windows, in the program's own form, and the open that
// allows such a look at anything: a folder, or a file another program holds open.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/FileCalls.h"
#include "platform/win32/FileTime.h"

namespace platform {

struct HandleCloser {
  void operator()(void* handle) const { CloseHandle(handle); }
};
using UniqueFileHandle = std::unique_ptr<void, HandleCloser>;

// Opened to read its attributes only, links followed, folders too, every sharing allowed; null
// when it cannot be.
UniqueFileHandle OpenToLookAt(const std::string& name);

inline TFileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return TFileIdentity{info.dwVolumeSerialNumber,
                       (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The status change time is not asked for: FAT volumes keep none.
inline TFileStatus StatusOf(const BY_HANDLE_FILE_INFORMATION& info) {
  TFileStatus status;
  status.Size = static_cast<std::int64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  status.LastWrite = ToTimespec(info.ftLastWriteTime);
  status.Identity = IdentityOf(info);
  return status;
}

}  // namespace platform
