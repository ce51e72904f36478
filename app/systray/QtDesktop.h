// The desktop calls of the notification-area component, made through the toolkit.
#pragma once

#include "app/systray/Desktop.h"

namespace app {

class TQtDesktop final : public TDesktop {
 public:
  QPoint GetCursorPos() override;
  void SetForegroundWindow(QWidget* window) override;
  void Popup(QMenu& menu, QPoint topLeft) override;
  std::intptr_t DefWindowProc(const TMessage& message) override;
};

}  // namespace app
