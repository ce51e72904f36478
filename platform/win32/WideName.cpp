/*
 * Converts names between the program's UTF-8 and the wide calls' UTF-16 through the UTF-16 text
 * helpers, copying code units one to one.
 */
#include "platform/win32/WideName.h"

#include "platform/Utf16Text.h"

namespace platform {

// wchar_t is a UTF-16 code unit on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring WideName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return {};
  const std::optional<std::u16string> wide = Utf16FromUtf8(name);
  if (!wide) return {};
  return std::wstring(wide->begin(), wide->end());
}

std::optional<std::string> Utf8Name(std::wstring_view name) {
  return Utf8FromUtf16(std::u16string(name.begin(), name.end()));
}

}  // namespace platform
