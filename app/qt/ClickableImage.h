// A picture that reports a click of the left mouse button, as the banner needs.
#pragma once

#include <QLabel>

namespace app {

class TClickableImage : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace app
