// Prints what one line costs the activity display once it is full (201 lines, the oldest
// dropped for each new one), with the window shown on the offscreen platform: for lines shown
// one by one, and for bursts of lines shown together as the window shows a burst of requests.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/UrlOpener.h"
#include "app/qt/MainForm.h"
#include "app/systray/QtDesktop.h"
#include "app/systray/QtNotifyArea.h"
#include "platform/MessageLoop.h"

namespace {

class TNoUrlOpener final : public app::TUrlOpener {
 public:
  void OpenUrl(const std::string&) override {}
};

// Microseconds per line for kLines lines shown in bursts of `burst`, repaints included.
double MicrosecondsPerLine(app::TQtFormView& form, int burst) {
  const std::string line = "[12:00:00 192.168.1.20] 1234: GET /pictures/holiday/2024/beach.jpg";
  constexpr int kLines = 20000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kLines; ++i) {
    form.Form().AddActivityLine(line);
    if ((i + 1) % burst == 0) {
      form.Form().ShowPendingActivityLines();
      QApplication::processEvents();  // the repaint
    }
  }
  form.Form().ShowPendingActivityLines();
  QApplication::processEvents();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kLines;
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  platform::MessageLoop loop;
  app::TQtNotifyArea notifyArea;
  app::TQtDesktop desktop;
  app::TQtFormView form(loop, "/nonexistent/taliven", std::make_unique<TNoUrlOpener>(), notifyArea,
                        desktop);
  form.show();
  MicrosecondsPerLine(form, 300);  // fills the display
  for (const int burst : {1, 10, 100, 1000}) {
    std::printf("activity display: bursts of %4d lines, %7.1f us per line\n", burst,
                MicrosecondsPerLine(form, burst));
  }
  std::printf("activity display: %d lines kept\n", form.DisplayMemo->document()->blockCount());
  return 0;
}
