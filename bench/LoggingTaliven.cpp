// The program with its log file switched on from the start, for the figures of what logging
// costs (bench/hostile.py): the window gives no way to switch it on, its box being hidden. Ended
// by a signal, it loses what the log writer still buffers (less than 128 bytes).
#include <QApplication>

#include <memory>

#include "app/UrlOpener.h"
#include "app/qt/DesktopUrlOpener.h"
#include "app/qt/LoopNotifier.h"
#include "app/qt/MainForm.h"
#include "app/systray/QtDesktop.h"
#include "app/systray/QtNotifyArea.h"
#include "platform/MessageLoop.h"
#include "platform/ProgramFile.h"
#include "platform/ResourceLimits.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  platform::RaiseOpenFileLimit();
  platform::KeepFreedHeapForReuse();
  platform::MessageLoop loop;
  app::TQtNotifyArea notifyArea;
  app::TQtDesktop desktop;
  app::TQtFormView form(loop, platform::ProgramFilePath(),
                        std::make_unique<app::TDesktopUrlOpener>(), notifyArea, desktop);
  const app::TLoopNotifier loopNotifier(
      loop, [&form](const std::string& text) { form.Form().ReportError(text); });
  form.show();
  form.WriteLogFileCheckBox->setChecked(true);
  return application.exec();
}
