// Prints what one line costs the activity display once it is full (201 lines, the oldest
// dropped for each new one), with the window shown on the offscreen platform.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "app/UrlOpener.h"
#include "app/systray/QtDesktop.h"
#include "app/systray/QtNotifyArea.h"
#include "platform/MessageLoop.h"

namespace {

class TNoUrlOpener final : public app::TUrlOpener {
 public:
  void OpenUrl(const std::string&) override {}
};

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  platform::MessageLoop loop;
  app::TQtNotifyArea notifyArea;
  app::TQtDesktop desktop;
  app::TTalivenForm form(loop, "/nonexistent/taliven", std::make_unique<TNoUrlOpener>(), notifyArea,
                         desktop);
  form.show();
  const std::string line = "[12:00:00 192.168.1.20] 1234: GET /pictures/holiday/2024/beach.jpg";
  for (int i = 0; i < 300; ++i) form.AddActivityLine(line);

  constexpr int kLines = 20000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kLines; ++i) {
    form.AddActivityLine(line);
    if (i % 100 == 0) QApplication::processEvents();  // let the repaints happen
  }
  QApplication::processEvents();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  std::printf("activity display: %d lines, %.1f us per line, %d lines kept\n", kLines,
              spent.count() / kLines, form.DisplayMemo->document()->blockCount());
  return 0;
}
