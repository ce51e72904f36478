#include "platform/win32/FileIdentity.h"

#include "platform/win32/WideName.h"

#include <windows.h>

#include <memory>
#include <string>

namespace platform {
namespace {

struct HandleCloser {
  void operator()(void* handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

std::optional<TFileIdentity> IdentifyOpenFile(void* file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return TFileIdentity{info.dwVolumeSerialNumber, index};
}

std::optional<TFileIdentity> IdentifyFile(const std::string& FileName) {
  // Only the attributes are asked for, and every sharing is allowed, so that a file another
  // program holds open (the log, a record being written) is still identified. Three system
  // calls: open, look, close.
  UniqueHandle file(CreateFileW(WideName(FileName).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    return std::nullopt;
  }
  return IdentifyOpenFile(file.get());
}

bool KeepsFileIdentities(const std::string&) {
  // Looked up for every document: FAT volumes keep no status time, and the look through the
  // names also meets the short (8.3) names that lead to the same file.
  return false;
}

}  // namespace platform
