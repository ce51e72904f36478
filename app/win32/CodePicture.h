// The QR code of an address drawn into a rectangle, where the program has the QR library.
#pragma once

#include <windows.h>

#include <string>

namespace app {

// Draws the code of text as large as fits, black on white with its quiet zone, centred in
// area; false, drawing nothing, when this build has no QR library or the text is too long.
bool DrawCodePicture(HDC dc, const RECT& area, const std::string& text);

}  // namespace app
