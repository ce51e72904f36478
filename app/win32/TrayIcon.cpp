#include "app/win32/TrayIcon.h"

#include <algorithm>
#include <cstring>

namespace app {

TTrayIcon::TTrayIcon(HWND owner, UINT callbackMessage, HICON icon, const std::string& tip) {
  FData.cbSize = sizeof FData;
  FData.hWnd = owner;
  FData.uID = 0;
  FData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  FData.uCallbackMessage = callbackMessage;
  FData.hIcon = icon;
  // The tooltip holds at most 63 characters before its terminating zero here.
  const std::size_t length = std::min(tip.size(), std::size_t{63});
  std::memcpy(FData.szTip, tip.data(), length);
  FData.szTip[length] = '\0';
  Restore();
}

TTrayIcon::~TTrayIcon() {
  if (FPresent) Shell_NotifyIconA(NIM_DELETE, &FData);
}

void TTrayIcon::Restore() {
  FPresent = Shell_NotifyIconA(NIM_ADD, &FData) != FALSE;
}

UINT TrackTrayMenu(HWND owner, HMENU menu) {
  POINT pointer{};
  GetCursorPos(&pointer);
  SetForegroundWindow(owner);
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                     pointer.x, pointer.y, 0, owner, nullptr));
  // Without a message after it, the menu would not close at the next click elsewhere.
  PostMessageA(owner, WM_NULL, 0, 0);
  return command;
}

}  // namespace app
