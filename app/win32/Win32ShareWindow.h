// The share window with the Win32 API: the addresses other devices can use, a QR code of the
// chosen one where the QR library is had (CodePicture.h), and buttons to copy or open it. What it
// does is its TShareForm's; the window shows it and passes on the clicks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ShareForm.h"
#include "app/ShareTarget.h"
#include "app/ShareView.h"
#include "app/UrlOpener.h"
#include "platform/MessageLoop.h"

#include <windows.h>

#include "app/win32/GdiObject.h"

namespace app {

class TWin32ShareWindow final : private TShareView {
 public:
  // As TShareForm; the owner window, the loop and the opener must outlive it.
  TWin32ShareWindow(HINSTANCE instance, platform::MessageLoop& loop, HWND owner,
                    std::function<TShareTarget()> source,
                    std::function<void(bool)> listFoldersClick, TUrlOpener& opener);
  ~TWin32ShareWindow() override;
  TWin32ShareWindow(const TWin32ShareWindow&) = delete;
  TWin32ShareWindow& operator=(const TWin32ShareWindow&) = delete;

  // Reads the target again and shows the window in front.
  void Show();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  // The list's chosen row, -1 for none.
  int ChosenRow() const;
  void PaintCode(const DRAWITEMSTRUCT& item) const;

  void ShowAddresses(const std::vector<std::string>& urls, int chosenRow) override;
  void ShowCode(const std::string& url) override;
  void ShowWords(const std::string& words) override;
  void EnableAddressButtons(bool enabled) override;
  void SetCopyCaption(const std::string& caption) override;
  void SetListFoldersChecked(bool checked) override;
  void CopyToClipboard(const std::string& text) override;
  void ShowInFront() override;

  HWND FWindow = nullptr;
  HWND FAddressList = nullptr;
  HWND FCodeArea = nullptr;  // the QR code, or the words that stand for it
  HWND FListFoldersBox = nullptr;
  HWND FCopyButton = nullptr;
  HWND FOpenButton = nullptr;
  TFont FFont;
  TFont FHeadingFont;
  std::string FCodeText;    // the address of the code, or the words shown instead
  bool FCodeShown = false;  // FCodeText is an address to draw as a code
  // Made last, once the controls exist; its timers talk to them.
  std::unique_ptr<TShareForm> FForm;
};

}  // namespace app
