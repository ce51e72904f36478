/*
 * Encodes the text into a grid of modules and paints it into a device context, scaled to the
 * largest whole number of pixels per module that fits the area's shorter side. The code is centred
 * in that square, and the square is centred in the area. Only the dark modules are filled, one
 * rectangle each.
 */
#include "app/win32/CodePicture.h"

#include <algorithm>

#include "app/QrModules.h"

namespace app {

bool DrawCodePicture(HDC dc, const RECT& area, const std::string& text) {
  const TQrModules code = EncodeQrModules(text);
  if (code.width == 0) return false;
  const int side = std::min(area.right - area.left, area.bottom - area.top);
  // The quiet zone counts on both sides. For example, a code 21 modules wide whose width plus both
  // quiet zones is 29, in a side of 150, gets 150 / 29 = 5 pixels per module.
  const int modulePixels = side / (code.width + 2 * kQrQuietZoneModules);
  if (modulePixels == 0) return false;
  // In that example the modules span 105 pixels, so they start (150 - 105) / 2 = 22 pixels into
  // the square. The leftover pixels of the integer division go evenly to both sides.
  const int origin = (side - code.width * modulePixels) / 2;
  const int left = area.left + (area.right - area.left - side) / 2 + origin;
  const int top = area.top + (area.bottom - area.top - side) / 2 + origin;
  // One rectangle per dark module: a few hundred calls for an address, once per painting.
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (int row = 0; row < code.width; ++row) {
    for (int column = 0; column < code.width; ++column) {
      if (!code.Dark(row, column)) continue;
      const RECT module{left + column * modulePixels, top + row * modulePixels,
                        left + (column + 1) * modulePixels, top + (row + 1) * modulePixels};
      FillRect(dc, &module, black);
    }
  }
  return true;
}

}  // namespace app
