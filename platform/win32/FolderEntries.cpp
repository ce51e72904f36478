/*
 * Lists a folder's entries and answers questions about names on Windows, with each look going
 * through a handle from OpenToLookAt, so links are followed and files held open elsewhere are
 * still seen. ForEachFolderEntry walks the FindFirstFileExW listing, skips . and .., and passes
 * each entry LookAt can describe to the callback. An entry is left out when its name does not
 * convert, its target cannot be opened, or it is not a disk file. The link flag comes from the
 * listing, the rest from the target.
 */
#include "platform/FolderEntries.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string_view>

#include "platform/win32/FileInformation.h"
#include "platform/win32/WideName.h"

namespace platform {
namespace {

struct FindCloser {
  void operator()(void* find) const { FindClose(find); }
};
bool IsLinkEntry(const WIN32_FIND_DATAW& found) {
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         IsReparseTagNameSurrogate(found.dwReserved0);
}

// The entry looked at through what it leads to; none for what is not a disk file or folder.
std::optional<TFolderEntry> LookAt(const std::string& folder, const WIN32_FIND_DATAW& found) {
  std::optional<std::string> name = Utf8Name(found.cFileName);
  if (!name) return std::nullopt;
  const UniqueFileHandle file = OpenToLookAt(folder + "\\" + *name);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file.get(), &info)) {
    return std::nullopt;
  }
  TFolderEntry entry;
  entry.Name = std::move(*name);
  entry.IsFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  entry.IsLink = IsLinkEntry(found);
  entry.Status = StatusOf(info);
  return entry;
}

}  // namespace

bool ForEachFolderEntry(const std::string& folder,
                        const std::function<void(TFolderEntry& entry)>& take) {
  const std::wstring pattern = WideName(folder + "\\*");
  if (pattern.empty()) return false;
  WIN32_FIND_DATAW found{};
  const HANDLE first =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (first == INVALID_HANDLE_VALUE) return false;
  const std::unique_ptr<void, FindCloser> find(first);
  do {
    const std::wstring_view name = found.cFileName;
    // In a do-while, continue goes to the loop condition, so FindNextFileW still advances past
    // these entries.
    if (name == L"." || name == L"..") continue;
    if (auto entry = LookAt(folder, found)) take(*entry);
  } while (FindNextFileW(first, &found));
  // True even when every entry was left out; false only when the listing could not begin.
  return true;
}

bool IsFolder(const std::string& name) {
  const UniqueFileHandle file = OpenToLookAt(name);
  BY_HANDLE_FILE_INFORMATION info{};
  return file && GetFileInformationByHandle(file.get(), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string RealName(const std::string& name) {
  const UniqueFileHandle file = OpenToLookAt(name);
  if (!file) return {};
  std::wstring real(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), real.data(), static_cast<DWORD>(real.size()), 0);
    if (length == 0) return {};
    // A length below the buffer size is the path's length without the final zero. Otherwise it is
    // the size needed, and the loop tries once more with that size.
    if (length < real.size()) {
      real.resize(length);
      return Utf8Name(real).value_or(std::string());
    }
    real.resize(length);  // the size asked for, the final zero included
  }
  return {};
}

}  // namespace platform
