#include "platform/win32/FileIdentity.h"

#include "platform/win32/FileInformation.h"
#include "platform/win32/WideName.h"

#include <windows.h>

#include <string>

namespace platform {

UniqueFileHandle OpenToLookAt(const std::string& name) {
  HANDLE handle = CreateFileW(WideName(name).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return UniqueFileHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

std::optional<TFileIdentity> IdentifyOpenFile(void* file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  return IdentityOf(info);
}

std::optional<TFileIdentity> IdentifyFile(const std::string& FileName) {
  // Every sharing is allowed, so that a file another program holds open (the log, a record
  // being written) is still identified. Three system calls: open, look, close.
  const UniqueFileHandle file = OpenToLookAt(FileName);
  if (!file) return std::nullopt;
  return IdentifyOpenFile(file.get());
}

bool KeepsFileIdentities(const std::string&) {
  // Looked up for every document: FAT volumes keep no status time, and the look through the
  // names also meets the short (8.3) names that lead to the same file.
  return false;
}

}  // namespace platform
