/*
 * Loads the program's bitmaps, icons and fonts for the controls. Bitmaps come back in owning
 * TBitmap objects and fonts in owning TFont objects. Icons are shared by the system and returned
 * as bare handles.
 */
#include "app/win32/Pictures.h"

#include <cstdint>

#include "app/win32/ResourceIds.h"

namespace app {

TBitmap LoadBitmapOn(HINSTANCE instance, int id, COLORREF background) {
  // LR_CREATEDIBSECTION yields a DIB section, whose pixel bytes the code below can reach through
  // bmBits.
  auto bitmap = static_cast<HBITMAP>(
      LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  DIBSECTION section{};
  // GetObjectA fills a whole DIBSECTION only for a DIB section. A failed load, a device-dependent
  // bitmap or one without 32 bits per pixel is returned unchanged; this may be an empty TBitmap.
  if (!bitmap || GetObjectA(bitmap, sizeof section, &section) != sizeof section ||
      section.dsBm.bmBitsPixel != 32) {
    return TBitmap(bitmap);
  }
  // Blends every pixel onto the background once, here, instead of at each painting.
  auto* pixel = static_cast<std::uint8_t*>(section.dsBm.bmBits);
  const int count = section.dsBm.bmWidth * section.dsBm.bmHeight;
  // Pixels of a 32-bit DIB are stored as blue, green, red, alpha, so the background's channels are
  // put in that order.
  const std::uint8_t back[3] = {GetBValue(background), GetGValue(background),
                                GetRValue(background)};
  for (int i = 0; i < count; ++i, pixel += 4) {
    const int alpha = pixel[3];
    // Example: alpha 128, a channel of 200 and a background of 240 give (200*128 + 240*127) / 255
    // = 219.
    for (int c = 0; c < 3; ++c) pixel[c] = (pixel[c] * alpha + back[c] * (255 - alpha)) / 255;
    pixel[3] = 255;
  }
  return TBitmap(bitmap);
}

HICON ProgramIcon(HINSTANCE instance, bool small) {
  // Icons are square, so the width metric serves as both sides.
  const int side = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
  return static_cast<HICON>(
      LoadImageA(instance, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON, side, side, LR_SHARED));
}

TFont MakeFont(const char* family, int pointSize, bool bold) {
  const HDC screen = GetDC(nullptr);
  // A negative height asks for a character height in pixels. MulDiv rounds, so 8 points at 96
  // pixels per inch gives 8*96/72 = 10.67, rounded to 11, and -11.
  const int height = -MulDiv(pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  return TFont(CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, family));
}

}  // namespace app
