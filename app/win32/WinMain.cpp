// The program entry on Windows: the server's message loop, the main window with its
// notification-area icon, and the loop, which also pumps the window's messages, until the
// window has been closed. The window, and with it the icon, goes when the loop has ended.
#include "app/win32/Win32FormView.h"

#include <clocale>
#include <exception>
#include <memory>

#include "app/win32/ShellUrlOpener.h"
#include "platform/MessageLoop.h"
#include "platform/ProgramFile.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  // The date and time texts of the built-in pages follow the user's regional settings.
  std::setlocale(LC_TIME, "");
  try {
    platform::MessageLoop loop;
    app::TWin32FormView TalivenForm(instance, loop, platform::ProgramFilePath(),
                                    std::make_unique<app::TShellUrlOpener>());
    TalivenForm.Show(showCommand);
    for (;;) {
      // An error that escapes a handler of the loop is reported, and the loop goes on.
      try {
        loop.Run();
        return 0;
      } catch (const std::exception& e) {
        TalivenForm.Form().ReportError(e.what());
      }
    }
  } catch (const std::exception& e) {
    // No window to report it: the program could not start.
    MessageBoxA(nullptr, e.what(), "Taliven", MB_OK | MB_ICONERROR);
    return 1;
  }
}
