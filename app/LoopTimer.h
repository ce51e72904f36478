// A restartable timer on the program's message loop, for the window's delays: a single shot or
// repeating, its tick handed to one function on the loop's thread.
#pragma once

#include <chrono>
#include <functional>

#include "platform/MessageLoop.h"

namespace app {

class TLoopTimer {
 public:
  explicit TLoopTimer(platform::MessageLoop& loop) : FLoop(loop) {}
  // A pending tick never arrives after the timer has gone.
  ~TLoopTimer() { Stop(); }
  TLoopTimer(const TLoopTimer&) = delete;
  TLoopTimer& operator=(const TLoopTimer&) = delete;

  std::function<void()> OnTimer;

  std::chrono::milliseconds Interval() const { return FInterval; }
  void SetInterval(std::chrono::milliseconds value) { FInterval = value; }
  bool SingleShot() const { return FSingleShot; }
  void SetSingleShot(bool value) { FSingleShot = value; }

  // Starts counting the interval afresh, also when the timer is running.
  void Start();
  void Stop();
  bool IsActive() const { return FActive; }

 private:
  void Tick();

  platform::MessageLoop& FLoop;
  std::chrono::milliseconds FInterval{0};
  bool FSingleShot = false;
  bool FActive = false;
  platform::MessageLoop::TimerId FTimer = 0;
};

}  // namespace app
