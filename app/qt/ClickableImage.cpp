#include "app/qt/ClickableImage.h"

#include <QMouseEvent>

namespace app {

void TClickableImage::mouseReleaseEvent(QMouseEvent* event) {
  // A click is a release of the left button over the picture.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
  QLabel::mouseReleaseEvent(event);
}

}  // namespace app
