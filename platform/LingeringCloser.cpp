#include "platform/LingeringCloser.h"

#include <algorithm>

#include "platform/SocketCalls.h"

namespace platform {

namespace {

void CloseNow(SocketHandle socket) {
  SetLingerOffForClose(socket);
  DiscardArrivedBytes(socket);
  CloseSocket(socket);
}

}  // namespace

LingeringCloser::LingeringCloser(MessageLoop& loop) : loop_(loop) {}

LingeringCloser::~LingeringCloser() {
  loop_.CancelTimer(timer_);
  for (const Held& held : held_) CloseNow(held.socket);
}

void LingeringCloser::Add(SocketHandle socket, std::chrono::milliseconds timeout) {
  DiscardArrivedBytes(socket);
  if (SentDataSettled(socket)) {
    CloseNow(socket);
    return;
  }
  Hold(socket, timeout);
}

void LingeringCloser::Hold(SocketHandle socket, std::chrono::milliseconds timeout) {
  held_.push_back({socket, MessageLoop::Clock::now() + timeout});
  ArmTimer();
}

void LingeringCloser::ArmTimer() {
  if (timer_ == 0 && !held_.empty()) timer_ = loop_.AddTimer(kPollInterval, [this] { Poll(); });
}

// One look at every held socket: closes those that are done. O(N) in the number held.
void LingeringCloser::Poll() {
  timer_ = 0;
  const auto now = MessageLoop::Clock::now();
  std::erase_if(held_, [now](const Held& held) {
    DiscardArrivedBytes(held.socket);
    const bool sent = SentDataSettled(held.socket);
    if (!sent && now < held.deadline) return false;
    // Once everything is acknowledged, closing cannot linger even with the option on.
    if (!sent) SetLingerOffForClose(held.socket);
    CloseSocket(held.socket);
    return true;
  });
  ArmTimer();
}

}  // namespace platform
