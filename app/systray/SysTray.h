// TSysTray keeps one icon in the desktop's notification area on behalf of the window that owns
// it: a tooltip, a menu popped up at the pointer on the clicks chosen, and events for single
// presses and double clicks. It knows nothing of what the program does.
//
// The icon is present while Active is true; in the designing state (a component being edited,
// never in the program) it is present while ShowDesigning is true instead, and Active is only
// stored. Picture and tooltip go to the area at every assignment of Icon or Hint while Active.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/systray/Desktop.h"
#include "app/systray/MessageReceiver.h"
#include "app/systray/NotifyArea.h"
#include "app/systray/NotifyIconData.h"
#include "app/systray/PopupMode.h"

namespace app {

// Where the menu goes from the pointer: paRight puts its right edge at the pointer, so that it
// opens to the left; paCenter centres it.
enum TPopupAlignment : std::uint8_t { paLeft, paRight, paCenter };

enum TMouseButton : std::uint8_t { mbLeft, mbRight };

// The callback message of the icon's notices.
inline constexpr std::uint32_t kSysTrayIconMessage = WM_USER + 1;

class TSysTray {
 public:
  // X and Y are the pointer's screen position when the notice was handled.
  using TMouseEvent =
      std::function<void(TSysTray& Sender, TMouseButton Button, std::int32_t X, std::int32_t Y)>;

  // owner: the window the clicks bring to the front; null, or a widget that is not a window,
  // brings nothing. The area and the desktop must outlive the component. Adds no icon yet.
  TSysTray(QWidget* owner, TNotifyArea& notifyArea, TDesktop& desktop);
  // Removes the icon when it is present.
  ~TSysTray();
  TSysTray(const TSysTray&) = delete;
  TSysTray& operator=(const TSysTray&) = delete;

  // The designing state. Set it before any property; false in the program.
  bool Designing() const { return FDesigning; }
  void SetDesigning(bool Value) { FDesigning = Value; }

  bool Active() const { return FActive; }
  void SetActive(bool Value);
  // Stays false outside the designing state.
  bool ShowDesigning() const { return FShowDesigning; }
  void SetShowDesigning(bool Value);
  // The component's own picture. Changing it in place reaches the area only at the next
  // assignment of Icon or Hint.
  QIcon& Icon() { return FIcon; }
  const QIcon& Icon() const { return FIcon; }
  // Copies the picture into the component's own.
  void SetIcon(const QIcon& Value);
  const std::string& Hint() const { return FHint; }
  // Keeps the first 63 characters of a longer text: the area's tooltip holds no more.
  void SetHint(const std::string& Value);
  // The menu is not owned; a menu destroyed meanwhile counts as none.
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* Value) { FPopupMenu = Value; }
  TPopupMode PopupMode() const { return FPopupMode; }
  void SetPopupMode(TPopupMode Value) { FPopupMode = Value; }
  TPopupAlignment PopupAlign() const { return FPopupAlign; }
  void SetPopupAlign(TPopupAlignment Value) { FPopupAlign = Value; }

  TMouseEvent OnIconDoubleClick;
  TMouseEvent OnIconMouseDown;

 private:
  void FillIconData();
  void AddIcon();
  void ModifyIcon();
  void DeleteIcon();
  // Every message sent to the component's receiver arrives here.
  void IconNotify(TMessage& Message);
  // One mouse message of a notice: the menu when the mode asks for it, then the event.
  void ActOnClick(TPopupModeValue mode, const TMouseEvent& event, TMouseButton button,
                  QPoint pointer);
  bool IconWanted() const { return FDesigning ? FShowDesigning : FActive; }

  TNotifyArea& FNotifyArea;
  TDesktop& FDesktop;
  bool FDesigning = false;

  QIcon FIcon;
  TNotifyIconData FIconData;
  QPointer<QWidget> FOwnerHandle;
  std::unique_ptr<TMessageReceiver> FWindowHandle;
  std::string FHint = "SysTray Component.";
  QPointer<QMenu> FPopupMenu;
  TPopupAlignment FPopupAlign = paRight;
  TPopupMode FPopupMode{pmRightClick};
  bool FActive = false;
  bool FShowDesigning = false;
};

}  // namespace app
