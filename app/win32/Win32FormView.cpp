/*
 * Builds the program's main window with its controls, tray icon and tray menu, and acts as the
 * view of the form object that holds the program's behaviour. The constructor creates the window
 * first and the form last; the destructor destroys the form first. WindowProc finds the instance
 * through the window's user data and hands each message to HandleMessage. That method turns
 * clicks, tray notices, showing, closing and session end into calls on the form through Guarded.
 * The form reads and changes the controls through the view methods further down, all by the
 * handles kept in FControls, which WM_DESTROY clears.
 */
#include "app/win32/Win32FormView.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "app/win32/Controls.h"
#include "app/win32/EditLines.h"
#include "app/win32/Pictures.h"
#include "app/win32/ResourceIds.h"

namespace app {

namespace {

constexpr const char* kClassName = "TalivenForm";
constexpr const char* kTitle = "Dovrane";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int kClientWidth = 789;
constexpr int kClientHeight = 481;
constexpr int kToolsHeight = 63;
constexpr int kBannerWidth = 712;
constexpr int kBannerHeight = 40;
constexpr int kLinkPanelWidth = 133;  // Panel1, at the right edge of the tools
// The tray icon's notices arrive in this window as this message, with the mouse message in lParam.
constexpr UINT kTrayMessage = WM_APP + 1;

// Ids of the clickable controls and of the tray menu's items. Labels and pictures without a
// handler get id 0.
enum : int {
  kStartButton = 100,
  kStopButton,
  kClearButton,
  kHideButton,
  kPortEdit,
  kDisplayHeaderBox,
  kWriteLogFileBox,
  kAutoHideBox,
  kShareButton,
  kBanner,
  kDisplayMemo,
  kShowCommand,
  kExitCommand,
};

// The window's frame for the client size, centred on the desktop's work area.
RECT CentredFrame() {
  RECT frame{0, 0, kClientWidth, kClientHeight};
  // Grows the client rectangle to the whole frame for kStyle, without a menu bar.
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Example: a frame 805 wide in a work area from 0 to 1920 starts at (1920 - 805) / 2 = 557.
  const int left = work.left + (work.right - work.left - width) / 2;
  const int top = work.top + (work.bottom - work.top - height) / 2;
  return {left, top, left + width, top + height};
}

// Holds back the repainting of a control while it is changed, whatever happens meanwhile.
class TRedrawSuspension {
 public:
  explicit TRedrawSuspension(HWND control) : FControl(control) {
    // Turning redraw back on does not repaint by itself, hence the InvalidateRect in the
    // destructor.
    SendMessageA(FControl, WM_SETREDRAW, FALSE, 0);
  }
  ~TRedrawSuspension() {
    SendMessageA(FControl, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(FControl, nullptr, TRUE);
  }
  TRedrawSuspension(const TRedrawSuspension&) = delete;
  TRedrawSuspension& operator=(const TRedrawSuspension&) = delete;

 private:
  HWND FControl;
};

}  // namespace

// The fonts are made in the member initialisers, before any control that uses them exists.
TWin32FormView::TWin32FormView(HINSTANCE instance, platform::MessageLoop& loop,
                               std::string programFile, std::unique_ptr<TUrlOpener> urlOpener)
    : FInstance(instance),
      FLoop(loop),
      FFormFont(MakeFont("MS Shell Dlg", 8)),
      FButtonFont(MakeFont("Times New Roman", 10)) {
  RegisterWindowClass(instance, kClassName, &TWin32FormView::WindowProc,
                      ProgramIcon(instance, false), ProgramIcon(instance, true));
  const RECT frame = CentredFrame();
  // The handle is not taken from the return value: WindowProc stores it in FWindow at WM_NCCREATE,
  // before this call returns.
  CreateWindowExA(0, kClassName, kTitle, kStyle, frame.left, frame.top, frame.right - frame.left,
                  frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (!FWindow) throw std::runtime_error("cannot create the window");
  CreateControls();
  SetControlPictures();
  FPopupMenu = CreatePopupMenu();
  AppendMenuA(FPopupMenu, MF_STRING, kShowCommand, "Show");
  AppendMenuA(FPopupMenu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(FPopupMenu, MF_STRING, kExitCommand, "Exit");
  // The shell broadcasts this registered message when it restarts; HandleMessage then puts the
  // icon back.
  FTaskbarCreated = RegisterWindowMessageA("TaskbarCreated");
  // Needs FWindow, which receives the icon's kTrayMessage notices.
  FTrayIcon = std::make_unique<TTrayIcon>(FWindow, kTrayMessage, ProgramIcon(instance, true),
                                          "Velmora Server");
  // The messages that need the form (clicks, showing, closing, the icon's) come only from the
  // loop, which has not run yet.
  FForm = std::make_unique<TTalivenForm>(static_cast<TFormView&>(*this), loop,
                                         std::move(programFile), std::move(urlOpener));
}

TWin32FormView::~TWin32FormView() {
  // The form first: its server and timers talk to the controls, the icon and the share window.
  // Destroying the window afterwards sends only messages that need no form.
  FForm.reset();
  // Before the main window, whose handle the share window was given.
  FShareWindow.reset();
  // Sends WM_DESTROY. Its handling removes the icon, clears the control handles and ends the loop,
  // and none of that needs FForm.
  if (FWindow) DestroyWindow(FWindow);
  // The popup menu belongs to no window, so nothing else destroys it.
  if (FPopupMenu) DestroyMenu(FPopupMenu);
}

void TWin32FormView::Show(int showCommand) {
  // SW_HIDE is replaced so that the window appears at its first showing.
  ShowWindow(FWindow, showCommand == SW_HIDE ? SW_SHOWNORMAL : showCommand);
  UpdateWindow(FWindow);
}

LRESULT CALLBACK TWin32FormView::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before WM_NCCREATE find no pointer in the user data and go to
  // DefWindowProcA.
  if (msg == WM_NCCREATE) {
    auto* self =
        static_cast<TWin32FormView*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->FWindow = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TWin32FormView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // After WM_DESTROY, FWindow is null, so the later messages go to the default procedure too.
  if (!self || self->FWindow != window) return DefWindowProcA(window, msg, wParam, lParam);
  // An exception must never unwind through the system's frames.
  try {
    return self->HandleMessage(msg, wParam, lParam);
  } catch (const std::exception& e) {
    // During construction, before the form exists, the error is dropped.
    if (self->FForm) self->FForm->ReportError(e.what());
    return 0;
  }
}

LRESULT TWin32FormView::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      // STN_CLICKED has the same value as BN_CLICKED, so the banner's clicks (SS_NOTIFY) pass here
      // as well. Edit notifications carry other codes and go to the default.
      if (HIWORD(wParam) == BN_CLICKED && HandleCommand(LOWORD(wParam))) return 0;
      break;
    case WM_SIZE:
      // For WM_SIZE, the low and high words are the new client width and height.
      LayOut(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_SHOWWINDOW:
      // Only the program's own showings raise OnShow, not a parent's or a restore's.
      if (wParam && lParam == 0) FForm->Guarded(&TTalivenForm::FormShow);
      break;
    case WM_CLOSE:
      // When the form refuses, the window stays and nothing else happens.
      if (FForm->FormCloseQuery()) DestroyWindow(FWindow);
      return 0;
    case WM_DESTROY:
      // No handler reaches a control after this: their handles may be given to other windows.
      FTrayIcon.reset();
      FControls = {};
      FWindow = nullptr;
      QuitProgram();
      return 0;
    // Sent for static controls and for read-only edits such as the display.
    case WM_CTLCOLORSTATIC:
      if (const HBRUSH brush =
              ControlColour(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    case WM_SETCURSOR:
      // TRUE stops the default procedure from setting the class's arrow pointer again.
      if (SetPointerShape(reinterpret_cast<HWND>(wParam))) return TRUE;
      break;
    case WM_ENDSESSION:
      // The user logs off or the system shuts down: no message box may hold that.
      if (wParam) FForm->CloseForTermination();
      return 0;
    case kTrayMessage:
      HandleTrayNotice(lParam);
      return 0;
    default:
      // The registered message's number is known only at run time, so it cannot be a case label.
      if (msg == FTaskbarCreated && FTrayIcon) FTrayIcon->Restore();
      break;
  }
  return DefWindowProcA(FWindow, msg, wParam, lParam);
}

bool TWin32FormView::HandleCommand(int id) {
  // The handler is chosen here and called once below, so that every click goes through Guarded.
  void (TTalivenForm::*handler)() = nullptr;
  switch (id) {
    case kStartButton:
      handler = &TTalivenForm::StartButtonClick;
      break;
    case kStopButton:
      handler = &TTalivenForm::StopButtonClick;
      break;
    case kClearButton:
      handler = &TTalivenForm::ClearButtonClick;
      break;
    case kHideButton:
      handler = &TTalivenForm::Button_HideClick;
      break;
    case kWriteLogFileBox:
      handler = &TTalivenForm::WriteLogFileCheckBoxClick;
      break;
    case kAutoHideBox:
      handler = &TTalivenForm::CheckBox_AutoHideClick;
      break;
    case kShareButton:
      handler = &TTalivenForm::PngSpeedButton1Click;
      break;
    case kBanner:
      handler = &TTalivenForm::Image_BannerClick;
      break;
    default:
      return false;
  }
  FForm->Guarded(handler);
  return true;
}

void TWin32FormView::HandleTrayNotice(LPARAM mouseMessage) {
  switch (LOWORD(mouseMessage)) {
    case WM_RBUTTONDOWN:
      // With TPM_RETURNCMD the choice comes back as the return value instead of a WM_COMMAND.
      // Dismissing the menu returns 0, which does nothing.
      switch (TrackTrayMenu(FWindow, FPopupMenu)) {
        case kShowCommand:
          FForm->Guarded(&TTalivenForm::PopItem_ShowClick);
          break;
        case kExitCommand:
          FForm->Guarded(&TTalivenForm::PopItem_ExitClick);
          break;
        default:
          break;
      }
      break;
    case WM_LBUTTONDBLCLK:
      // The window is brought to the front before the handler shows it.
      SetForegroundWindow(FWindow);
      FForm->Guarded(&TTalivenForm::SysTrayIconDoubleClick);
      break;
    default:
      break;
  }
}

HBRUSH TWin32FormView::ControlColour(HWND control, HDC dc) {
  // A read-only edit is drawn as a static control, grey; the display stays a white page.
  if (control != FControls.DisplayMemo) return nullptr;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  // A system colour brush is shared, so it is never deleted.
  return GetSysColorBrush(COLOR_WINDOW);
}

bool TWin32FormView::SetPointerShape(HWND control) {
  // Only the clickable banner gets the hand pointer.
  if (control != FControls.Image_Banner) return false;
  SetCursor(LoadCursorA(nullptr, IDC_HAND));
  return true;
}

void TWin32FormView::CreateControls() {
  const HWND w = FWindow;
  const HFONT form = FFormFont.Get();
  const HFONT button = FButtonFont.Get();
  constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  // Without WS_VISIBLE the three check boxes are created hidden.
  constexpr DWORD kHiddenBox = WS_TABSTOP | BS_AUTOCHECKBOX;
  TControls& c = FControls;
  c.StartButton = AddControl(w, "BUTTON", "START", kButton, {14, 12, 80, 30}, kStartButton, button);
  c.StopButton = AddControl(w, "BUTTON", "STOP", kButton, {102, 12, 80, 30}, kStopButton, button);
  c.ClearButton =
      AddControl(w, "BUTTON", "CLEAR", kButton, {190, 12, 80, 30}, kClearButton, button);
  c.DisplayHeaderCheckBox = AddControl(w, "BUTTON", "Display Header", kHiddenBox, {248, 44, 97, 18},
                                       kDisplayHeaderBox, form);
  c.WriteLogFileCheckBox = AddControl(w, "BUTTON", "Write to log file", kHiddenBox,
                                      {120, 44, 97, 18}, kWriteLogFileBox, form);
  c.Button_Hide = AddControl(w, "BUTTON", "HIDE", kButton, {278, 12, 80, 30}, kHideButton, button);
  c.PortEdit = AddControl(w, "EDIT", "PortEdit", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                          {396, 19, 53, 21}, kPortEdit, form, WS_EX_CLIENTEDGE);
  c.CheckBox_AutoHide =
      AddControl(w, "BUTTON", "Auto Hide", kHiddenBox, {16, 44, 97, 18}, kAutoHideBox, form);
  c.Label3 = AddControl(w, "STATIC", "Port", WS_VISIBLE, {370, 22, 24, 13}, 0, form);
  c.ClientCountLabel =
      AddControl(w, "STATIC", "0", WS_VISIBLE | SS_RIGHT, {448, 22, 60, 13}, 0, form);
  c.Bevel1 =
      AddControl(w, "STATIC", "", WS_VISIBLE | SS_ETCHEDVERT, {654, 0, 2, kToolsHeight}, 0, form);
  c.PngSpeedButton1 = AddControl(w, "BUTTON", "", WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP,
                                 {672, 16, 98, 22}, kShareButton, form);
  c.Image_Banner = AddControl(w, "STATIC", "", WS_VISIBLE | SS_BITMAP | SS_NOTIFY,
                              {0, kToolsHeight, kBannerWidth, kBannerHeight}, kBanner, form);
  c.Image_Space = AddControl(w, "STATIC", "", WS_VISIBLE | SS_BITMAP | SS_REALSIZECONTROL,
                             {kBannerWidth, kToolsHeight, 77, kBannerHeight}, 0, form);
  constexpr DWORD kMemo = WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                          ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL;
  // Below the tools and the banner: 63 + 40 = 103 from the top, and 481 - 103 = 378 high, down to
  // the client's bottom.
  c.DisplayMemo = AddControl(w, "EDIT", "", kMemo, {0, 103, kClientWidth, 378}, kDisplayMemo, form,
                             WS_EX_CLIENTEDGE);
  // The default limit of an edit's text is far below 200 long lines.
  SendMessageA(c.DisplayMemo, EM_SETLIMITTEXT, 0, 0);
}

void TWin32FormView::SetControlPictures() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Blended onto the button face, the class's background, and kept in members for as long as the
  // controls show them.
  FBanner = LoadBitmapOn(FInstance, IDB_BANNER, face);
  FSpace = LoadBitmapOn(FInstance, IDB_SPACE, face);
  FShareGlyph = LoadBitmapOn(FInstance, IDB_SHARE, face);
  SendMessageA(FControls.Image_Banner, STM_SETIMAGE, IMAGE_BITMAP,
               reinterpret_cast<LPARAM>(FBanner.Get()));
  SendMessageA(FControls.Image_Space, STM_SETIMAGE, IMAGE_BITMAP,
               reinterpret_cast<LPARAM>(FSpace.Get()));
  SendMessageA(FControls.PngSpeedButton1, BM_SETIMAGE, IMAGE_BITMAP,
               reinterpret_cast<LPARAM>(FShareGlyph.Get()));
}

void TWin32FormView::LayOut(int width, int height) {
  // With the initial width of 789 the panel starts at 656. The bevel goes at 654, the button at
  // 672 and the space image is 789 - 712 = 77 wide, the same as the places given in
  // CreateControls.
  const int linkPanel = width - kLinkPanelWidth;
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(FControls.Bevel1, nullptr, linkPanel - 2, 0, 2, kToolsHeight, flags);
  SetWindowPos(FControls.PngSpeedButton1, nullptr, linkPanel + 16, 16, 98, 22, flags);
  SetWindowPos(FControls.Image_Space, nullptr, kBannerWidth, kToolsHeight,
               std::max(width - kBannerWidth, 0), kBannerHeight, flags);
  const int memoTop = kToolsHeight + kBannerHeight;
  // A minimised window reports a size of 0, and std::max keeps the heights from going negative.
  SetWindowPos(FControls.DisplayMemo, nullptr, 0, memoTop, width, std::max(height - memoTop, 0),
               flags);
}

HWND TWin32FormView::Check(TFormCheckBox box) const {
  switch (box) {
    case TFormCheckBox::DisplayHeader:
      return FControls.DisplayHeaderCheckBox;
    case TFormCheckBox::WriteLogFile:
      return FControls.WriteLogFileCheckBox;
    case TFormCheckBox::AutoHide:
      break;
  }
  // Reached by AutoHide and by any value outside the enumeration.
  return FControls.CheckBox_AutoHide;
}

std::string TWin32FormView::PortText() const {
  // One more byte for the terminating zero. GetWindowTextA returns the count without it, and
  // resize trims the string to that count.
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(FControls.PortEdit)) + 1, '\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextA(FControls.PortEdit, text.data(), static_cast<int>(text.size()))));
  return text;
}

void TWin32FormView::SetPortText(const std::string& text) {
  SetWindowTextA(FControls.PortEdit, text.c_str());
}

void TWin32FormView::ShowServerState(bool listening) {
  // While listening, the port and START are disabled and only STOP can be clicked.
  EnableWindow(FControls.PortEdit, !listening);
  EnableWindow(FControls.StartButton, !listening);
  EnableWindow(FControls.StopButton, listening);
}

bool TWin32FormView::IsChecked(TFormCheckBox box) const {
  return SendMessageA(Check(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TWin32FormView::SetCheckedQuietly(TFormCheckBox box, bool checked) {
  // Unlike a click, BM_SETCHECK sends no notice to the window.
  SendMessageA(Check(box), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TWin32FormView::SetClientCountText(const std::string& text) {
  SetWindowTextA(FControls.ClientCountLabel, text.c_str());
}

void TWin32FormView::ClearActivityDisplay() {
  SetWindowTextA(FControls.DisplayMemo, "");
}

void TWin32FormView::AppendActivityLines(const std::vector<std::string>& texts, int limit) {
  // Redrawing stays off for the deletion, the insertion and the scroll, and the destructor
  // repaints once at the end of the function.
  const TRedrawSuspension suspended(FControls.DisplayMemo);
  AppendEditLinesWithLimit(FControls.DisplayMemo, texts, limit);
  ScrollEditToCaret(FControls.DisplayMemo);
}

void TWin32FormView::AppendActivityLineAsIs(const std::string& text) {
  // Unlike AppendActivityLines, this applies no line limit and does not scroll.
  AppendEditLine(FControls.DisplayMemo, text);
}

void TWin32FormView::SetFormVisible(bool visible) {
  ShowWindow(FWindow, visible ? SW_SHOW : SW_HIDE);
  // Only showing brings the window to the front.
  if (visible) SetForegroundWindow(FWindow);
}

void TWin32FormView::MinimizeForm() {
  ShowWindow(FWindow, SW_MINIMIZE);
}

bool TWin32FormView::HasNotifyArea() const {
  // False when the shell took no icon, and after WM_DESTROY has released it.
  return FTrayIcon && FTrayIcon->Present();
}

bool TWin32FormView::CloseForm() {
  if (!FWindow) return true;
  // SendMessageA runs the WM_CLOSE handling before it returns. When the form allowed the close,
  // WM_DESTROY has already set FWindow to null.
  SendMessageA(FWindow, WM_CLOSE, 0, 0);
  return FWindow == nullptr;
}

void TWin32FormView::QuitProgram() {
  // Not by WM_QUIT: a look at the loop's own window messages (PeekMessage filtered to it) can
  // take that message away. Every caller runs inside the loop, which ends when it returns.
  FLoop.Quit();
}

void TWin32FormView::ShowErrorMessage(const std::string& text) {
  // With the window as owner, the box is modal to it.
  MessageBoxA(FWindow, text.c_str(), kTitle, MB_OK | MB_ICONERROR);
}

void TWin32FormView::ShowShareWindow(std::function<TShareTarget()> source,
                                     std::function<void(bool)> listFoldersClick,
                                     TUrlOpener& opener) {
  // Created at the first call and kept. Later calls only show it again, and their arguments are
  // not used.
  if (!FShareWindow) {
    FShareWindow = std::make_unique<TWin32ShareWindow>(FInstance, FLoop, FWindow, std::move(source),
                                                       std::move(listFoldersClick), opener);
  }
  FShareWindow->Show();
}

}  // namespace app
