#include "app/win32/ShellUrlOpener.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace app {

void TShellUrlOpener::OpenUrl(const std::string& url) {
  // A failure (no browser registered) is ignored: the window goes on as if it had worked.
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace app
