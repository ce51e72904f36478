/*
 * Writes each desktop call as one line into Log instead of acting on it. DefWindowProc answers
 * with DefaultResult.
 */
#include "RecordingDesktop.h"

#include <QMenu>
#include <QWidget>

#include <sstream>

namespace app {

void TRecordingDesktop::SetForegroundWindow(QWidget* window) {
  // A null window is logged as "null", so trays without a window owner can still be checked.
  Log.push_back("foreground " + (window ? window->objectName().toStdString() : "null"));
}

void TRecordingDesktop::Popup(QMenu& menu, QPoint topLeft) {
  Log.push_back("popup " + menu.objectName().toStdString() + " at " + std::to_string(topLeft.x()) +
                "," + std::to_string(topLeft.y()));
}

// With std::showbase, zero prints as a plain 0 without a prefix, so a zero WParam logs as
// "0x400,0,0x204".
std::intptr_t TRecordingDesktop::DefWindowProc(const TMessage& message) {
  std::ostringstream line;
  line << std::hex << std::showbase << "default " << message.Msg << "," << message.WParam << ","
       << message.LParam;
  Log.push_back(line.str());
  return DefaultResult;
}

}  // namespace app
