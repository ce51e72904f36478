#include "app/QrCodeImage.h"

#include <qrencode.h>

#include <QPainter>

#include <memory>

namespace app {

QImage QrCodeImage(const std::string& text, int modulePixels) {
  // Level M: a code that survives a little glare or a smudge on the screen, and stays small
  // for an address.
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) return {};
  const int modules = code->width;
  const int side = (modules + 2 * kQrQuietZoneModules) * modulePixels;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int row = 0; row < modules; ++row) {
    for (int column = 0; column < modules; ++column) {
      // Bit 0 of each byte tells a dark module; the other bits describe its role.
      if (!(code->data[row * modules + column] & 1)) continue;
      painter.fillRect((column + kQrQuietZoneModules) * modulePixels,
                       (row + kQrQuietZoneModules) * modulePixels, modulePixels, modulePixels,
                       Qt::black);
    }
  }
  return image;
}

}  // namespace app
