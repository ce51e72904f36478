#include "app/LoopTimer.h"

namespace app {

void TLoopTimer::Start() {
  Stop();
  FActive = true;
  FTimer = FLoop.AddTimer(FInterval, [this] { Tick(); });
}

void TLoopTimer::Stop() {
  if (!FActive) return;
  FActive = false;
  FLoop.CancelTimer(FTimer);
}

void TLoopTimer::Tick() {
  // Re-armed before the handler runs, so that the handler may stop it.
  FActive = false;
  if (!FSingleShot) Start();
  if (OnTimer) OnTimer();
}

}  // namespace app
