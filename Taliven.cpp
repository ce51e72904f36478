// The program entry: the toolkit's application, the message loop of the server, the main
// window with its notification-area icon, and the toolkit's event loop until the window has
// been closed. The window, and with it the icon, goes when the loop has ended.
#include <QApplication>
#include <QSocketNotifier>

#include <clocale>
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
#include "platform/TerminationSignals.h"

int main(int argc, char* argv[]) {
  platform::TerminationSignals terminationSignals;
  QApplication application(argc, argv);
  // The date and time texts of the built-in pages follow the user's regional settings.
  std::setlocale(LC_TIME, "");
  // Every client takes a descriptor; the default soft limit would cap the clients at about 1000.
  platform::RaiseOpenFileLimit();
  platform::KeepFreedHeapForReuse();

  platform::MessageLoop loop;
  app::TQtNotifyArea notifyArea;
  app::TQtDesktop desktop;
  app::TQtFormView TalivenForm(loop, platform::ProgramFilePath(),
                               std::make_unique<app::TDesktopUrlOpener>(), notifyArea, desktop);
  const app::TLoopNotifier loopNotifier(
      loop, [&TalivenForm](const std::string& text) { TalivenForm.Form().ReportError(text); });

  // A request to end (Ctrl+C, a log-out, kill) writes the settings and closes the log file as
  // "Exit" does, and then ends the program even when the settings could not be written.
  QSocketNotifier terminationNotifier(terminationSignals.Fd(), QSocketNotifier::Read);
  QObject::connect(&terminationNotifier, &QSocketNotifier::activated, [&] {
    terminationSignals.Take();
    TalivenForm.Form().CloseForTermination();
  });

  TalivenForm.show();
  return application.exec();
}
