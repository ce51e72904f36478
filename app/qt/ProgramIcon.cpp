/*
 * Collects the resource pictures for sizes 16 to 128 into one icon, each registered at its own
 * size.
 */
#include "app/qt/ProgramIcon.h"

#include <QSize>
#include <QString>

namespace app {

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 22, 32, 48, 64, 128}) {
    icon.addFile(QStringLiteral(":/icon-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace app
