/*
 * Builds the Win32 share window, a fixed-size popup owned by the main window with an address list,
 * an owner-drawn area for a QR code or words, a folders check box and copy, open and close
 * buttons. The constructor passes `this` through CreateWindowExA so WindowProc can bind the window
 * to the object, then adds the controls and makes the TShareForm only after them. The form drives
 * the window through the TShareView overrides, and WM_COMMAND clicks go back to the form. Closing
 * only hides the window, so each later Show finds it as it was left.
 */
#include "app/win32/Win32ShareWindow.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "app/win32/CodePicture.h"
#include "app/win32/Controls.h"
#include "app/win32/Pictures.h"

namespace app {

namespace {

constexpr const char* kClassName = "TalivenShareWindow";
constexpr int kWidth = 420;
constexpr int kMargin = 18;
// Vertically the code area runs from 178 to 422, the check box from 434 to 456, and the buttons
// start just below.
constexpr int kCodeSide = 244;  // the code's room, also when words stand in for it

constexpr int kButtonsTop = 464;

// Child control ids, counting up from 200; HandleMessage tells the clicks apart by LOWORD of
// wParam.
enum : int {
  kAddressList = 200,
  kCodeArea,
  kListFoldersBox,
  kCopyButton,
  kOpenButton,
  kCloseButton
};

// Puts text on the clipboard as plain text; nothing happens when another program holds it.
void CopyAsText(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  // The extra byte carries the terminating null that CF_TEXT needs.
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
  // With no owner, or when either rectangle cannot be read, the window stays where CreateWindowExA
  // put it.
  if (!GetWindowRect(GetWindow(window, GW_OWNER), &owner) || !GetWindowRect(window, &own)) return;
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // Example: an owner from x=100 to 900 and a window 440 wide give 100 + (800 - 440) / 2 = 280.
  // The clamp to 0 keeps the title bar on the screen when the owner is near the top-left corner.
  const int left = std::max<int>(owner.left + (owner.right - owner.left - width) / 2, 0);
  const int top = std::max<int>(owner.top + (owner.bottom - owner.top - height) / 2, 0);
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

TWin32ShareWindow::TWin32ShareWindow(HINSTANCE instance, platform::MessageLoop& loop, HWND owner,
                                     std::function<TShareTarget()> source,
                                     std::function<void(bool)> listFoldersClick, TUrlOpener& opener)
    : FFont(MakeFont("MS Shell Dlg", 9)), FHeadingFont(MakeFont("MS Shell Dlg", 11, true)) {
  RegisterWindowClass(instance, kClassName, &TWin32ShareWindow::WindowProc);
  constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_POPUP;
  // The client area is 420 by 504; AdjustWindowRectEx grows it to the outer size, so the controls
  // placed in client coordinates fit.
  RECT frame{0, 0, kWidth, kButtonsTop + 40};
  AdjustWindowRectEx(&frame, kStyle, FALSE, WS_EX_DLGMODALFRAME);
  CreateWindowExA(WS_EX_DLGMODALFRAME, kClassName, kShareTitle, kStyle, CW_USEDEFAULT,
                  CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                  instance, this);
  // FWindow is set by WindowProc during WM_NCCREATE, so it stays null only when creation failed.
  if (!FWindow) throw std::runtime_error("cannot create the share window");
  CreateControls();
  // Made at the first opening: over the main window then; later where it was when it was closed.
  CentreOnOwner(FWindow);
  // The cast names the private base, because the form works only through the TShareView interface.
  FForm = std::make_unique<TShareForm>(static_cast<TShareView&>(*this), loop, std::move(source),
                                       std::move(listFoldersClick), opener);
}

TWin32ShareWindow::~TWin32ShareWindow() {
  // When WM_DESTROY has already run, FWindow is null and the window is not destroyed a second
  // time.
  if (FWindow) DestroyWindow(FWindow);
}

void TWin32ShareWindow::Show() {
  FForm->Show();
}

void TWin32ShareWindow::ShowInFront() {
  ShowWindow(FWindow, SW_SHOW);
  SetForegroundWindow(FWindow);
}

LRESULT CALLBACK TWin32ShareWindow::WindowProc(HWND window, UINT msg, WPARAM wParam,
                                               LPARAM lParam) {
  // Messages that arrive before WM_NCCREATE find no user data and go to DefWindowProcA.
  if (msg == WM_NCCREATE) {
    auto* self =
        static_cast<TWin32ShareWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->FWindow = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TWin32ShareWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // After WM_DESTROY clears FWindow, the remaining messages such as WM_NCDESTROY no longer reach
  // HandleMessage.
  if (!self || self->FWindow != window) return DefWindowProcA(window, msg, wParam, lParam);
  return self->HandleMessage(msg, wParam, lParam);
}

LRESULT TWin32ShareWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kAddressList:
          // LBN_SELCHANGE comes from the user's choice, not from LB_SETCURSEL, so ShowAddresses
          // does not echo back into the form.
          if (HIWORD(wParam) == LBN_SELCHANGE) FForm->AddressListChange(ChosenRow());
          return 0;
        case kListFoldersBox:
          // An auto check box has already toggled when it notifies, so BM_GETCHECK reads the new
          // state.
          FForm->ListFoldersCheckBoxClick(SendMessageA(FListFoldersBox, BM_GETCHECK, 0, 0) ==
                                          BST_CHECKED);
          return 0;
        case kCopyButton:
          FForm->CopyButtonClick();
          return 0;
        case kOpenButton:
          FForm->OpenButtonClick();
          return 0;
        case kCloseButton:
          // The Close button goes through WM_CLOSE, so it hides the window just as the caption's
          // close box does.
          SendMessageA(FWindow, WM_CLOSE, 0, 0);
          return 0;
        default:
          break;
      }
      break;
    case WM_DRAWITEM:
      PaintCode(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      // The code area is the only owner-drawn control, so every WM_DRAWITEM is for it.
      return TRUE;
    case WM_CLOSE:
      // Kept for the next opening: it only hides.
      ShowWindow(FWindow, SW_HIDE);
      // The form learns the window is hidden, which the caption's close box would not otherwise
      // tell it.
      FForm->VisibilityChange(false);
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
  AddControl(w, "STATIC", kShareHeading, WS_VISIBLE, Between(kMargin, 16, kRight, 38), 0,
             FHeadingFont.Get());
  AddControl(w, "STATIC", kShareHint, WS_VISIBLE, Between(kMargin, 44, kRight, 92), 0, font);
  FAddressList =
      AddControl(w, "LISTBOX", "", WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
                 Between(kMargin, 98, kRight, 168), kAddressList, font, WS_EX_CLIENTEDGE);
  // (420 - 244) / 2 = 88, so the code square spans 88 to 332 and sits centred.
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
  FOpenButton = AddControl(w, "BUTTON", kOpenCaption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                           Between(kMargin + 118, kButtonsTop, kMargin + 228, kButtonsBottom),
                           kOpenButton, font);
  AddControl(w, "BUTTON", kCloseCaption, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
             Between(kRight - 90, kButtonsTop, kRight, kButtonsBottom), kCloseButton, font);
}

int TWin32ShareWindow::ChosenRow() const {
  const LRESULT row = SendMessageA(FAddressList, LB_GETCURSEL, 0, 0);
  // An empty list or no selection gives LB_ERR.
  return row == LB_ERR ? -1 : static_cast<int>(row);
}

void TWin32ShareWindow::ShowAddresses(const std::vector<std::string>& urls, int chosenRow) {
  SendMessageA(FAddressList, LB_RESETCONTENT, 0, 0);
  for (const std::string& url : urls) {
    SendMessageA(FAddressList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(url.c_str()));
  }
  // A chosenRow of -1 leaves no row selected.
  SendMessageA(FAddressList, LB_SETCURSEL, static_cast<WPARAM>(chosenRow), 0);
}

void TWin32ShareWindow::ShowCode(const std::string& url) {
  FCodeText = url;
  FCodeShown = true;
  // Invalidating the area makes the control send WM_DRAWITEM, and PaintCode then draws the new
  // text.
  InvalidateRect(FCodeArea, nullptr, TRUE);
}

void TWin32ShareWindow::ShowWords(const std::string& words) {
  FCodeText = words;
  FCodeShown = false;
  InvalidateRect(FCodeArea, nullptr, TRUE);
}

void TWin32ShareWindow::EnableAddressButtons(bool enabled) {
  EnableWindow(FCopyButton, enabled);
  EnableWindow(FOpenButton, enabled);
}

void TWin32ShareWindow::SetCopyCaption(const std::string& caption) {
  SetWindowTextA(FCopyButton, caption.c_str());
}

void TWin32ShareWindow::SetListFoldersChecked(bool checked) {
  SendMessageA(FListFoldersBox, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TWin32ShareWindow::CopyToClipboard(const std::string& text) {
  CopyAsText(FWindow, text);
}

void TWin32ShareWindow::PaintCode(const DRAWITEMSTRUCT& item) const {
  // A white card: the code's quiet zone merges into it, and the words read as standing in for
  // the code.
  RECT area = item.rcItem;
  FillRect(item.hDC, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNSHADOW));
  // If DrawCodePicture cannot draw the address, the address itself is written as text below.
  if (FCodeShown && DrawCodePicture(item.hDC, area, FCodeText)) return;
  // Without a code (none to show, or no QR library in this build) the words or the address.
  InflateRect(&area, -14, -14);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, RGB(0x44, 0x44, 0x44));
  const HGDIOBJ previous = SelectObject(item.hDC, FFont.Get());
  DrawTextA(item.hDC, FCodeText.c_str(), static_cast<int>(FCodeText.size()), &area,
            DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  // The previous font goes back into the control's device context.
  SelectObject(item.hDC, previous);
}

}  // namespace app
