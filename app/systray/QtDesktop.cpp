#include "app/systray/QtDesktop.h"

#include <QCursor>
#include <QMenu>
#include <QWidget>

namespace app {

QPoint TQtDesktop::GetCursorPos() {
  return QCursor::pos();
}

void TQtDesktop::SetForegroundWindow(QWidget* window) {
  if (window == nullptr) return;
  window->raise();
  window->activateWindow();
}

void TQtDesktop::Popup(QMenu& menu, QPoint topLeft) {
  menu.exec(topLeft);
}

// Nothing else on this desktop wants the receiver's messages, so the default is to ignore them.
std::intptr_t TQtDesktop::DefWindowProc(const TMessage&) {
  return 0;
}

}  // namespace app
