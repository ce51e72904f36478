/*
 * Paints each dark module as a black square on a white square image whose side is the code's width
 * plus a quiet zone on both sides, times modulePixels.
 */
#include "app/qt/QrCodeImage.h"

#include <QPainter>

#include "app/QrModules.h"

namespace app {

QImage QrCodeImage(const std::string& text, int modulePixels) {
  const TQrModules code = EncodeQrModules(text);
  // A width of 0 means the text could not be encoded.
  if (code.width == 0) return {};
  const int side = (code.width + 2 * kQrQuietZoneModules) * modulePixels;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int row = 0; row < code.width; ++row) {
    for (int column = 0; column < code.width; ++column) {
      if (!code.Dark(row, column)) continue;
      painter.fillRect((column + kQrQuietZoneModules) * modulePixels,
                       (row + kQrQuietZoneModules) * modulePixels, modulePixels, modulePixels,
                       Qt::black);
    }
  }
  return image;
}

}  // namespace app
