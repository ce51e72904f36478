// The share window with the Win32 API: the addresses other devices can use, a QR code of the
// chosen one where the QR library is had (CodePicture.h), and buttons to copy or open it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/LoopTimer.h"
#include "app/ShareTarget.h"
#include "app/UrlOpener.h"
#include "platform/MessageLoop.h"

#include <windows.h>

#include "app/win32/GdiObject.h"

namespace app {

class TWin32ShareWindow {
 public:
  // The window asks source for the target when it is shown, and again each second while it is
  // shown; a click on the folder-listing box goes to listFoldersClick with the box's new state.
  // The owner window and the opener must outlive it.
  TWin32ShareWindow(HINSTANCE instance, platform::MessageLoop& loop, HWND owner,
                    std::function<TShareTarget()> source,
                    std::function<void(bool)> listFoldersClick, TUrlOpener& opener);
  ~TWin32ShareWindow();
  TWin32ShareWindow(const TWin32ShareWindow&) = delete;
  TWin32ShareWindow& operator=(const TWin32ShareWindow&) = delete;

  // Reads the target again and shows the window in front.
  void Show();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  // Reads the target; the chosen address stays chosen while it is still offered.
  void Refresh();
  void ShowTarget();
  void ShowSelectedCode();
  std::string SelectedUrl() const;
  void CopyButtonClick();
  void PaintCode(const DRAWITEMSTRUCT& item) const;

  const std::function<TShareTarget()> FSource;
  const std::function<void(bool)> FListFoldersClick;
  TUrlOpener& FOpener;
  HWND FWindow = nullptr;
  HWND FAddressList = nullptr;
  HWND FCodeArea = nullptr;  // the QR code, or the words that stand for it
  HWND FListFoldersBox = nullptr;
  HWND FCopyButton = nullptr;
  HWND FOpenButton = nullptr;
  TFont FFont;
  TFont FHeadingFont;
  std::optional<TShareTarget> FTarget;  // none before the first refresh
  std::string FWords;                   // what the code area says instead of a code
  TLoopTimer FRefreshTimer;
  TLoopTimer FCopiedTimer;  // puts the copy button's caption back
};

}  // namespace app
