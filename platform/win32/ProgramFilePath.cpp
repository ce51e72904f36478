#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/InOutError.h"
#include "platform/ProgramFile.h"
#include "platform/win32/WideName.h"

namespace platform {

std::string ProgramFilePath() {
  // The system cuts a name that does not fit and says so only by filling the buffer: it grows
  // up to the longest name the system allows.
  std::vector<wchar_t> wide(MAX_PATH);
  DWORD length;
  while ((length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()))) ==
         wide.size()) {
    if (wide.size() >= 32768) throw EInOutError(ENAMETOOLONG);
    wide.resize(wide.size() * 2);
  }
  if (length == 0) throw EInOutError(EIO);
  std::optional<std::string> path = Utf8Name(std::wstring_view(wide.data(), length));
  if (!path) throw EInOutError(EILSEQ);
  return std::move(*path);
}

}  // namespace platform
