// The part of the message loop that differs per system: watching sockets, waiting, being
// woken and the timer. Linux: one epoll descriptor with an eventfd and a timerfd. Windows: a
// hidden message-only window that receives the sockets' notices (WSAAsyncSelect), the wake
// (a posted window message) and the timer (WM_TIMER).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/SocketTypes.h"

namespace platform {

class IoHandler;
class MessageLoop;

class IoPoller {
 public:
  explicit IoPoller(MessageLoop& loop);
  ~IoPoller();
  IoPoller(const IoPoller&) = delete;
  IoPoller& operator=(const IoPoller&) = delete;

  // Linux: the epoll descriptor, readable while the loop has work. Windows: -1.
  int Fd() const;

  void Watch(SocketHandle socket, std::uint32_t events, IoHandler& handler);
  void ModifyWatch(SocketHandle socket, std::uint32_t events);
  void Unwatch(SocketHandle socket);
  void HandOver(SocketHandle socket, IoHandler& handler);
  // Forgets a watch whose socket the caller closes at once, which ends it in the system.
  void ForgetClosing(SocketHandle socket);

  // Makes the loop's owner come back to it (Fd() readable); ClearWake takes that back.
  void Wake();
  void ClearWake();
  // True while Wait() is in the system's look at the queue or its wait, where handlers may still
  // run: Windows gives a message sent from another thread to its window inside any PeekMessage
  // or wait. What such a handler asks of the loop needs a Wake(), or the wait goes on.
  bool InSystemWait() const;

  // Arms the timer to fire once after delay; a negative delay disarms it.
  void ArmTimer(std::chrono::nanoseconds delay);
  // Takes note that the timer fired.
  void AcknowledgeTimer();

  struct Round {
    bool found = false;  // a watched socket or the timer was ready
    bool timer_fired = false;
  };
  // Waits up to timeout_ms (-1: no limit; 0: not at all) for watched sockets, the wake or the
  // timer, and gives each ready socket's handler its events. Only a blocking wait also handles
  // the window messages of the thread (Windows), so that windows of the thread live too.
  Round Wait(int timeout_ms);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
