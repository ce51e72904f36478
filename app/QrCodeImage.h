// A QR code as a picture, drawn from the modules that the QR library computes.
#pragma once

#include <QImage>

#include <string>

namespace app {

// Readers need this many light modules around the code.
inline constexpr int kQrQuietZoneModules = 4;

// The code of text, black modules on white with the quiet zone, each module a square of
// modulePixels pixels. A null image when the text is too long for any QR code.
QImage QrCodeImage(const std::string& text, int modulePixels);

}  // namespace app
