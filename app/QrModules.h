// The modules of a QR code, as the QR library computes them, for any toolkit to draw.
#pragma once

#include <string>
#include <vector>

namespace app {

// Readers need this many light modules around the code.
inline constexpr int kQrQuietZoneModules = 4;

struct TQrModules {
  int width = 0;           // modules per side; 0 when the text is too long for any QR code
  std::vector<bool> dark;  // row by row
  bool Dark(int row, int column) const { return dark[row * width + column]; }
};

TQrModules EncodeQrModules(const std::string& text);

}  // namespace app
