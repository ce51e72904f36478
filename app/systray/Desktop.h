// What the notification-area component asks of the desktop besides the area itself.
#pragma once

#include <QPoint>

#include <cstdint>

#include "app/systray/MessageReceiver.h"

class QMenu;
class QWidget;

namespace app {

class TDesktop {
 public:
  virtual ~TDesktop() = default;
  // The pointer's position in screen coordinates.
  virtual QPoint GetCursorPos() = 0;
  // Brings the window to the front and gives it the keyboard; with null nothing happens.
  virtual void SetForegroundWindow(QWidget* window) = 0;
  // Shows the menu with its top-left corner at topLeft; returns when the menu has closed.
  virtual void Popup(QMenu& menu, QPoint topLeft) = 0;
  // The handling of a message that its receiver's method leaves to the default; its result.
  virtual std::intptr_t DefWindowProc(const TMessage& message) = 0;
};

}  // namespace app
