// Desktop calls for tests: each call is written to Log, so that a test sees them in order
// together with whatever its own handlers write there. No menu really pops up.
#pragma once

#include <QPoint>

#include <cstdint>
#include <string>
#include <vector>

#include "app/systray/Desktop.h"

namespace app {

class TRecordingDesktop final : public TDesktop {
 public:
  // Lines "foreground <window's object name or null>", "popup <menu's object name> at X,Y",
  // "default <Msg>,<WParam>,<LParam>" in hexadecimal.
  std::vector<std::string> Log;
  QPoint Pointer{40, 30};           // what GetCursorPos answers
  std::intptr_t DefaultResult = 0;  // what DefWindowProc answers

  QPoint GetCursorPos() override { return Pointer; }
  void SetForegroundWindow(QWidget* window) override;
  void Popup(QMenu& menu, QPoint topLeft) override;
  std::intptr_t DefWindowProc(const TMessage& message) override;
};

}  // namespace app
