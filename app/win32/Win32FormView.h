// The monitor window with the Win32 API: the controls at the places of MainForm.ui, the icon in
// the notification area with its menu, showing what its TTalivenForm does and passing the
// controls' clicks to the form's handlers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FormView.h"
#include "app/TalivenForm.h"
#include "app/UrlOpener.h"
#include "platform/MessageLoop.h"

#include <windows.h>

#include "app/win32/GdiObject.h"
#include "app/win32/TrayIcon.h"
#include "app/win32/Win32ShareWindow.h"

namespace app {

class TWin32FormView final : private TFormView {
 public:
  // programFile as for TTalivenForm. Creates the window, hidden, and puts the icon in place.
  TWin32FormView(HINSTANCE instance, platform::MessageLoop& loop, std::string programFile,
                 std::unique_ptr<TUrlOpener> urlOpener);
  ~TWin32FormView() override;

  // The first showing, as the program's start asks for it (nCmdShow of WinMain).
  void Show(int showCommand);

  TTalivenForm& Form() const { return *FForm; }

 private:
  // The child controls, named as in MainForm.ui.
  struct TControls {
    HWND StartButton, StopButton, ClearButton, Button_Hide, PortEdit, Label3, ClientCountLabel;
    HWND DisplayHeaderCheckBox, WriteLogFileCheckBox, CheckBox_AutoHide;
    HWND Bevel1, PngSpeedButton1, Image_Banner, Image_Space, DisplayMemo;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  bool HandleCommand(int id);
  void HandleTrayNotice(LPARAM mouseMessage);
  HBRUSH ControlColour(HWND control, HDC dc);
  bool SetPointerShape(HWND control);
  void CreateControls();
  void SetControlPictures();
  // Places the controls that follow the window's right and bottom edges.
  void LayOut(int width, int height);
  HWND Check(TFormCheckBox box) const;

  std::string PortText() const override;
  void SetPortText(const std::string& text) override;
  void ShowServerState(bool listening) override;
  bool IsChecked(TFormCheckBox box) const override;
  void SetCheckedQuietly(TFormCheckBox box, bool checked) override;
  void SetClientCountText(const std::string& text) override;
  void ClearActivityDisplay() override;
  void AppendActivityLines(const std::vector<std::string>& texts, int limit) override;
  void AppendActivityLineAsIs(const std::string& text) override;
  void SetFormVisible(bool visible) override;
  void MinimizeForm() override;
  bool HasNotifyArea() const override;
  bool CloseForm() override;
  void QuitProgram() override;
  void ShowErrorMessage(const std::string& text) override;
  void ShowShareWindow(std::function<TShareTarget()> source,
                       std::function<void(bool)> listFoldersClick, TUrlOpener& opener) override;

  const HINSTANCE FInstance;
  platform::MessageLoop& FLoop;
  HWND FWindow = nullptr;
  TControls FControls{};
  TFont FFormFont;
  TFont FButtonFont;
  TBitmap FBanner;
  TBitmap FSpace;
  TBitmap FShareGlyph;
  TBrush FMemoBrush;
  HMENU FPopupMenu = nullptr;
  UINT FTaskbarCreated = 0;  // the shell's message when its notification area is made anew
  std::unique_ptr<TTrayIcon> FTrayIcon;
  std::unique_ptr<TWin32ShareWindow> FShareWindow;  // made at its first opening
  // Made last, once the controls exist; it goes first (see the destructor).
  std::unique_ptr<TTalivenForm> FForm;
};

}  // namespace app
