#include "app/qt/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace app {

void TDesktopUrlOpener::OpenUrl(const std::string& url) {
  // A failure (no browser registered) is ignored: the window goes on as if it had worked.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace app
