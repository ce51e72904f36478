// A QR code as a picture, drawn from the modules that the QR library computes.
#pragma once

#include <QImage>

#include <string>

#include "app/QrModules.h"

namespace app {

// The code of text, black modules on white with the quiet zone, each module a square of
// modulePixels pixels. A null image when the text is too long for any QR code.
QImage QrCodeImage(const std::string& text, int modulePixels);

}  // namespace app
