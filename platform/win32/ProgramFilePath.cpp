#include <windows.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/InOutError.h"
#include "platform/ProgramFile.h"

namespace platform {

std::string ProgramFilePath() {
  // The wide name is the true one; it is turned into the ANSI code page only when every
  // character has a form there, so that the name never silently names another file.
  std::vector<wchar_t> wide(MAX_PATH);
  DWORD length;
  while ((length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()))) ==
         wide.size()) {
    if (wide.size() >= 32768) throw EInOutError(ENAMETOOLONG);
    wide.resize(wide.size() * 2);
  }
  if (length == 0) throw EInOutError(EIO);
  BOOL lossy = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                       static_cast<int>(length), nullptr, 0, nullptr, &lossy);
  std::string path(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(length),
                      path.data(), size, nullptr, &lossy);
  if (size == 0 || lossy) throw EInOutError(EILSEQ);
  return path;
}

}  // namespace platform
