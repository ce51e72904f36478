#include "platform/TerminationSignals.h"

#include <windows.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<DWORD> quit_thread{0};
std::atomic<int> pending{0};

// Runs on a thread of its own that the system starts: it only records the event and asks the
// loop's thread to end, which happens there.
BOOL WINAPI OnControlEvent(DWORD event) {
  int none = 0;
  pending.compare_exchange_strong(none, static_cast<int>(event) + 1);
  PostThreadMessageW(quit_thread.load(), WM_QUIT, 0, 0);
  return TRUE;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  quit_thread = GetCurrentThreadId();
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

TerminationSignals::~TerminationSignals() {
  SetConsoleCtrlHandler(OnControlEvent, FALSE);
  quit_thread = 0;
}

int TerminationSignals::Take() {
  return pending.exchange(0);
}

}  // namespace platform
