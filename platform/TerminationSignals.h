// Turns the signals that ask a program to end (SIGINT, SIGTERM, SIGHUP) into a readable
// descriptor, so that the message loop can close the program as its own "Exit" would.
// Windows: the console's control events (Ctrl+C, Ctrl+Break, closing the console) post WM_QUIT
// to the thread that made the object, which ends MessageLoop::Run(); Fd() is -1 there. Log-off
// and shut-down reach a program's windows as WM_QUERYENDSESSION and WM_ENDSESSION.
#pragma once

namespace platform {

// One instance at a time: the signal handlers are process-wide. The signals are caught, not
// blocked, so programs started from this one (a browser) get the usual behaviour.
class TerminationSignals {
 public:
  // Throws std::runtime_error when the descriptor cannot be had.
  TerminationSignals();
  // Restores the previous handlers.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Readable while a signal is pending.
  int Fd() const { return read_fd_; }
  // Takes the pending signals; returns the number of the first (on Windows the control event
  // plus one), or 0 when none was pending.
  int Take();

 private:
  int read_fd_ = -1;
};

}  // namespace platform
