// The window's icon in the notification area, through Shell_NotifyIconA: a picture and a
// tooltip, and its mouse activity sent to the owner window as one message.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

namespace app {

class TTrayIcon {
 public:
  // Puts the icon into the area. The owner receives callbackMessage with the mouse message
  // number (WM_LBUTTONDBLCLK, WM_RBUTTONDOWN and so on) as its LPARAM.
  TTrayIcon(HWND owner, UINT callbackMessage, HICON icon, const std::string& tip);
  // Removes the icon.
  ~TTrayIcon();
  TTrayIcon(const TTrayIcon&) = delete;
  TTrayIcon& operator=(const TTrayIcon&) = delete;

  // Whether the area took the icon; without an area there is none.
  bool Present() const { return FPresent; }
  // Puts the icon back into an area that the shell has made anew (the message registered as
  // "TaskbarCreated").
  void Restore();

 private:
  NOTIFYICONDATAA FData{};
  bool FPresent = false;
};

// Pops up the menu with its right edge at the pointer, the owner in front so that the menu
// closes when the user clicks elsewhere. Returns the chosen item's command, 0 for none.
UINT TrackTrayMenu(HWND owner, HMENU menu);

}  // namespace app
