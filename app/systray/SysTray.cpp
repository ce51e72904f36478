#include "app/systray/SysTray.h"

#include <algorithm>
#include <cstring>

namespace app {

namespace {

// The record's size in its first layout, which is the one filled here.
constexpr std::uint32_t kIconDataSize = 88;
constexpr std::size_t kMaxHintLength = 63;

// The menu's top-left corner for the pointer at pointer and the alignment.
QPoint MenuTopLeft(const QMenu& menu, QPoint pointer, TPopupAlignment align) {
  const int width = menu.sizeHint().width();
  switch (align) {
    case paLeft:
      break;
    case paRight:
      return {pointer.x() - width, pointer.y()};
    case paCenter:
      return {pointer.x() - width / 2, pointer.y()};
  }
  return pointer;
}

}  // namespace

TSysTray::TSysTray(QWidget* owner, TNotifyArea& notifyArea, TDesktop& desktop)
    : FNotifyArea(notifyArea),
      FDesktop(desktop),
      FOwnerHandle(owner != nullptr && owner->isWindow() ? owner : nullptr),
      FWindowHandle(
          std::make_unique<TMessageReceiver>([this](TMessage& Message) { IconNotify(Message); })) {
  FillIconData();
}

TSysTray::~TSysTray() {
  if (IconWanted()) DeleteIcon();
}

void TSysTray::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  if (FDesigning) return;
  if (FActive) {
    AddIcon();
  } else {
    DeleteIcon();
  }
}

void TSysTray::SetShowDesigning(bool Value) {
  if (!FDesigning || Value == FShowDesigning) return;
  FShowDesigning = Value;
  if (FShowDesigning) {
    AddIcon();
  } else {
    DeleteIcon();
  }
}

void TSysTray::SetIcon(const QIcon& Value) {
  FIcon = Value;
  ModifyIcon();
}

void TSysTray::SetHint(const std::string& Value) {
  FHint = Value.substr(0, kMaxHintLength);
  ModifyIcon();
}

void TSysTray::FillIconData() {
  FIconData.cbSize = kIconDataSize;
  FIconData.hWnd = FWindowHandle.get();
  FIconData.uID = 0;
  FIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  FIconData.uCallbackMessage = kSysTrayIconMessage;
  FIconData.hIcon = FIcon;
  FIconData.szTip.fill('\0');
  const std::size_t length = std::min(FHint.size(), FIconData.szTip.size() - 1);
  std::memcpy(FIconData.szTip.data(), FHint.data(), length);
}

void TSysTray::AddIcon() {
  FillIconData();
  FNotifyArea.Add(FIconData);
}

void TSysTray::ModifyIcon() {
  FillIconData();
  if (FActive) FNotifyArea.Modify(FIconData);
}

// The area finds the icon by receiver and id, which the record keeps from its last filling.
void TSysTray::DeleteIcon() {
  FNotifyArea.Delete(FIconData);
}

void TSysTray::IconNotify(TMessage& Message) {
  if (Message.Msg != kSysTrayIconMessage || Message.WParam != 0) {
    Message.Result = FDesktop.DefWindowProc(Message);
    return;
  }
  // The notice carries no position: the pointer's, as it is now, stands for it.
  const QPoint pointer = FDesktop.GetCursorPos();
  switch (Message.LParam) {
    case WM_LBUTTONDOWN:
      ActOnClick(pmLeftClick, OnIconMouseDown, mbLeft, pointer);
      break;
    case WM_RBUTTONDOWN:
      ActOnClick(pmRightClick, OnIconMouseDown, mbRight, pointer);
      break;
    case WM_LBUTTONDBLCLK:
      ActOnClick(pmLeftDblClick, OnIconDoubleClick, mbLeft, pointer);
      break;
    case WM_RBUTTONDBLCLK:
      ActOnClick(pmRightDblClick, OnIconDoubleClick, mbRight, pointer);
      break;
    default:
      Message.Result = FDesktop.DefWindowProc(Message);
      return;
  }
  Message.Result = 0;
}

void TSysTray::ActOnClick(TPopupModeValue mode, const TMouseEvent& event, TMouseButton button,
                          QPoint pointer) {
  // Each step brings the owner to the front first: a menu or a window the handler opens
  // would otherwise appear behind other programs.
  if (FPopupMode.Contains(mode) && FPopupMenu) {
    FDesktop.SetForegroundWindow(FOwnerHandle);
    FDesktop.Popup(*FPopupMenu, MenuTopLeft(*FPopupMenu, pointer, FPopupAlign));
  }
  if (event) {
    FDesktop.SetForegroundWindow(FOwnerHandle);
    event(*this, button, pointer.x(), pointer.y());
  }
}

}  // namespace app
