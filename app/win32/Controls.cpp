/*
 * Holds the two steps every window of the program needs: registering its window class and creating
 * child controls in it. Both throw std::runtime_error when the system refuses, so that a window is
 * never left half built.
 */
#include "app/win32/Controls.h"

#include <stdexcept>
#include <string>

namespace app {

HWND AddControl(HWND parent, const char* kind, const char* text, DWORD style, TControlPlace at,
                int id, HFONT font, DWORD exStyle) {
  // For a child window the menu argument carries the control's id, which later comes back in
  // WM_COMMAND. The module instance is taken from the parent.
  const HWND control = CreateWindowExA(
      exStyle, kind, text, WS_CHILD | style, at.x, at.y, at.width, at.height, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), nullptr);
  if (!control) {
    throw std::runtime_error(std::string("cannot create the control ") + kind + " " + text);
  }
  // FALSE means no redraw: the control is painted with the font when it is first shown.
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

void RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure, HICON icon,
                         HICON smallIcon) {
  // Zero-initialised, so every field not set below (style, extra bytes, menu name) is 0.
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon;
  windowClass.hIconSm = smallIcon;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = name;
  // Registering the same name again fails with ERROR_CLASS_ALREADY_EXISTS. Only other errors
  // throw.
  if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw std::runtime_error(std::string("cannot register the window class ") + name);
  }
}

}  // namespace app
