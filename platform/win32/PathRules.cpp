/*
 * Windows path rules: a backslash is the separator written, either slash counts when splitting,
 * and the current folder comes back as UTF-8.
 */
#include "platform/PathRules.h"

#include "platform/win32/WideName.h"

#include <windows.h>

namespace platform {

const char kPathSeparator = '\\';

std::size_t LastSeparator(std::string_view path) {
  return path.find_last_of("\\/");
}

std::string CurrentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  // The first call's size counts the terminating zero and this length does not, so length >= size
  // means the folder changed between the calls.
  const DWORD length = GetCurrentDirectoryW(size, folder.data());
  if (length == 0 || length >= size) return {};
  folder.resize(length);
  return Utf8Name(folder).value_or(std::string());
}

}  // namespace platform
