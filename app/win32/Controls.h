// What every window of the program is made of: its registered class and its child controls.
#pragma once

#include <windows.h>

namespace app {

// A control's place in its parent's client area.
struct TControlPlace {
  int x, y, width, height;
};

// The place from its edges.
constexpr TControlPlace Between(int left, int top, int right, int bottom) {
  return {left, top, right - left, bottom - top};
}

// Creates a child control of a system class ("BUTTON", "STATIC", ...) with the given font.
HWND AddControl(HWND parent, const char* kind, const char* text, DWORD style, TControlPlace at,
                int id, HFONT font, DWORD exStyle = 0);

// Registers a window class with the button face as background and the arrow pointer; a class
// registered already (a second window of it) is no failure.
void RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure,
                         HICON icon = nullptr, HICON smallIcon = nullptr);

}  // namespace app
