// The program's pictures from its resources, ready for the controls.
#pragma once

#include <windows.h>

#include "app/win32/GdiObject.h"

namespace app {

// A 32-bit bitmap resource with its transparent parts filled with the background colour: the
// standard controls draw a bitmap's alpha bytes as colour.
TBitmap LoadBitmapOn(HINSTANCE instance, int id, COLORREF background);

// The program's icon at the size the system uses for small icons (title bar, notification
// area) or large ones (task switcher); the system shares it, it is never destroyed.
HICON ProgramIcon(HINSTANCE instance, bool small);

// A font of the family at the point size on this screen.
TFont MakeFont(const char* family, int pointSize, bool bold = false);

}  // namespace app
