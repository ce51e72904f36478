#include "app/win32/Win32ShareWindow.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "app/win32/CodePicture.h"
#include "app/win32/Controls.h"
#include "app/win32/Pictures.h"

namespace app {

namespace {

constexpr const char* kClassName = "TalivenShareWindow";
constexpr const char* kCopyCaption = "Copy address";
// Checking again costs one listing of the interfaces and one read of the routing table.
constexpr std::chrono::milliseconds kRefreshInterval{1000};
constexpr std::chrono::milliseconds kCopiedCaptionTime{1500};
constexpr int kWidth = 420;
constexpr int kMargin = 18;
constexpr int kCodeSide = 244;  // the code's room, also when words stand in for it

constexpr int kButtonsTop = 464;

enum : int {
  kAddressList = 200,
  kCodeArea,
  kListFoldersBox,
  kCopyButton,
  kOpenButton,
  kCloseButton
};

// Puts text on the clipboard as plain text; nothing happens when another program holds it.
void CopyToClipboard(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  if (const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    // The clipboard owns the memory once it has taken it.
    if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

// Puts the window over the middle of its owner, as a dialog opens.
void CentreOnOwner(HWND window) {
  RECT owner{};
  RECT own{};
  if (!GetWindowRect(GetWindow(window, GW_OWNER), &owner) || !GetWindowRect(window, &own)) return;
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  const int left = std::max<int>(owner.left + (owner.right - owner.left - width) / 2, 0);
  const int top = std::max<int>(owner.top + (owner.bottom - owner.top - height) / 2, 0);
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

TWin32ShareWindow::TWin32ShareWindow(HINSTANCE instance, platform::MessageLoop& loop, HWND owner,
                                     std::function<TShareTarget()> source,
                                     std::function<void(bool)> listFoldersClick, TUrlOpener& opener)
    : FSource(std::move(source)),
      FListFoldersClick(std::move(listFoldersClick)),
      FOpener(opener),
      FFont(MakeFont("MS Shell Dlg", 9)),
      FHeadingFont(MakeFont("MS Shell Dlg", 11, true)),
      FRefreshTimer(loop),
      FCopiedTimer(loop) {
  RegisterWindowClass(instance, kClassName, &TWin32ShareWindow::WindowProc);
  constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_POPUP;
  RECT frame{0, 0, kWidth, kButtonsTop + 40};
  AdjustWindowRectEx(&frame, kStyle, FALSE, WS_EX_DLGMODALFRAME);
  CreateWindowExA(WS_EX_DLGMODALFRAME, kClassName, "Open on another device", kStyle, CW_USEDEFAULT,
                  CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                  instance, this);
  if (!FWindow) throw std::runtime_error("cannot create the share window");
  CreateControls();
  FRefreshTimer.SetInterval(kRefreshInterval);
  FRefreshTimer.OnTimer = [this] { Refresh(); };
  FCopiedTimer.SetInterval(kCopiedCaptionTime);
  FCopiedTimer.SetSingleShot(true);
  FCopiedTimer.OnTimer = [this] { SetWindowTextA(FCopyButton, kCopyCaption); };
}

TWin32ShareWindow::~TWin32ShareWindow() {
  if (FWindow) DestroyWindow(FWindow);
}

void TWin32ShareWindow::Show() {
  // Over the main window at its first opening; later where it was when it was closed.
  if (!FTarget) CentreOnOwner(FWindow);
  Refresh();
  ShowWindow(FWindow, SW_SHOW);
  SetForegroundWindow(FWindow);
  FRefreshTimer.Start();
}

LRESULT CALLBACK TWin32ShareWindow::WindowProc(HWND window, UINT msg, WPARAM wParam,
                                               LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* self =
        static_cast<TWin32ShareWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->FWindow = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TWin32ShareWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self || self->FWindow != window) return DefWindowProcA(window, msg, wParam, lParam);
  return self->HandleMessage(msg, wParam, lParam);
}

LRESULT TWin32ShareWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kAddressList:
          if (HIWORD(wParam) == LBN_SELCHANGE) ShowSelectedCode();
          return 0;
        case kListFoldersBox:
          // The setting changes; the box then shows what it became.
          FListFoldersClick(SendMessageA(FListFoldersBox, BM_GETCHECK, 0, 0) == BST_CHECKED);
          Refresh();
          return 0;
        case kCopyButton:
          CopyButtonClick();
          return 0;
        case kOpenButton:
          FOpener.OpenUrl(SelectedUrl());
          return 0;
        case kCloseButton:
          SendMessageA(FWindow, WM_CLOSE, 0, 0);
          return 0;
        default:
          break;
      }
      break;
    case WM_DRAWITEM:
      PaintCode(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CLOSE:
      // Kept for the next opening: it only hides.
      FRefreshTimer.Stop();
      ShowWindow(FWindow, SW_HIDE);
      return 0;
    case WM_DESTROY:
      FWindow = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcA(FWindow, msg, wParam, lParam);
}

void TWin32ShareWindow::CreateControls() {
  const HWND w = FWindow;
  const HFONT font = FFont.Get();
  constexpr int kRight = kWidth - kMargin;
  AddControl(w, "STATIC", "Open this site on a phone, a tablet or a TV", WS_VISIBLE,
             Between(kMargin, 16, kRight, 38), 0, FHeadingFont.Get());
  AddControl(w, "STATIC",
             "Point the device's camera at the code, or type the address into its browser. The "
             "device must be on the same network as this computer.",
             WS_VISIBLE, Between(kMargin, 44, kRight, 92), 0, font);
  FAddressList =
      AddControl(w, "LISTBOX", "", WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
                 Between(kMargin, 98, kRight, 168), kAddressList, font, WS_EX_CLIENTEDGE);
  const int codeLeft = (kWidth - kCodeSide) / 2;
  FCodeArea =
      AddControl(w, "STATIC", "", WS_VISIBLE | SS_OWNERDRAW,
                 Between(codeLeft, 178, codeLeft + kCodeSide, 178 + kCodeSide), kCodeArea, font);
  FListFoldersBox = AddControl(w, "BUTTON", std::string(kListFoldersCaption).c_str(),
                               WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                               Between(kMargin, 178 + kCodeSide + 12, kRight, kButtonsTop - 8),
                               kListFoldersBox, font);
  constexpr int kButtonsBottom = kButtonsTop + 26;
  FCopyButton =
      AddControl(w, "BUTTON", kCopyCaption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                 Between(kMargin, kButtonsTop, kMargin + 110, kButtonsBottom), kCopyButton, font);
  FOpenButton = AddControl(w, "BUTTON", "Open in browser", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                           Between(kMargin + 118, kButtonsTop, kMargin + 228, kButtonsBottom),
                           kOpenButton, font);
  AddControl(w, "BUTTON", "Close", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
             Between(kRight - 90, kButtonsTop, kRight, kButtonsBottom), kCloseButton, font);
}

void TWin32ShareWindow::Refresh() {
  TShareTarget target = FSource();
  if (FTarget == target) return;  // unchanged: no flicker, and the choice stays
  FTarget = std::move(target);
  ShowTarget();
}

std::string TWin32ShareWindow::SelectedUrl() const {
  const LRESULT row = SendMessageA(FAddressList, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR) return "";
  std::string url(static_cast<std::size_t>(SendMessageA(FAddressList, LB_GETTEXTLEN, row, 0)),
                  '\0');
  SendMessageA(FAddressList, LB_GETTEXT, row, reinterpret_cast<LPARAM>(url.data()));
  return url;
}

void TWin32ShareWindow::ShowTarget() {
  SendMessageA(FListFoldersBox, BM_SETCHECK, FTarget->listFolders ? BST_CHECKED : BST_UNCHECKED, 0);
  const std::string chosen = SelectedUrl();
  SendMessageA(FAddressList, LB_RESETCONTENT, 0, 0);
  for (const std::string& url : ShareUrls(*FTarget)) {
    SendMessageA(FAddressList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(url.c_str()));
  }
  const LRESULT found = SendMessageA(FAddressList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(chosen.c_str()));
  SendMessageA(FAddressList, LB_SETCURSEL, found == LB_ERR ? 0 : found, 0);
  ShowSelectedCode();
}

void TWin32ShareWindow::ShowSelectedCode() {
  const std::string url = SelectedUrl();
  EnableWindow(FCopyButton, !url.empty());
  EnableWindow(FOpenButton, !url.empty());
  FWords = NoCodeWords(*FTarget, url);
  InvalidateRect(FCodeArea, nullptr, TRUE);
}

void TWin32ShareWindow::CopyButtonClick() {
  CopyToClipboard(FWindow, SelectedUrl());
  SetWindowTextA(FCopyButton, "Copied");
  FCopiedTimer.Start();
}

void TWin32ShareWindow::PaintCode(const DRAWITEMSTRUCT& item) const {
  // A white card: the code's quiet zone merges into it, and the words read as standing in for
  // the code.
  RECT area = item.rcItem;
  FillRect(item.hDC, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNSHADOW));
  const std::string url = SelectedUrl();
  if (FWords.empty() && DrawCodePicture(item.hDC, area, url)) return;
  // Without a code (none to show, or no QR library in this build) the words or the address.
  const std::string& text = FWords.empty() ? url : FWords;
  InflateRect(&area, -14, -14);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, RGB(0x44, 0x44, 0x44));
  const HGDIOBJ previous = SelectObject(item.hDC, FFont.Get());
  DrawTextA(item.hDC, text.c_str(), static_cast<int>(text.size()), &area,
            DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(item.hDC, previous);
}

}  // namespace app
