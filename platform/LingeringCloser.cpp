#include "platform/LingeringCloser.h"

#include <unistd.h>

#include <algorithm>

#include "platform/SocketCalls.h"

namespace platform {

namespace {

void CloseNow(int fd) {
  SetLingerOffForClose(fd);
  DiscardArrivedBytes(fd);
  close(fd);
}

}  // namespace

LingeringCloser::LingeringCloser(MessageLoop& loop) : loop_(loop) {}

LingeringCloser::~LingeringCloser() {
  loop_.CancelTimer(timer_);
  for (const Held& held : held_) CloseNow(held.fd);
}

void LingeringCloser::Add(int fd, std::chrono::milliseconds timeout) {
  DiscardArrivedBytes(fd);
  if (SendQueueEmpty(fd)) {
    CloseNow(fd);
    return;
  }
  Hold(fd, timeout);
}

void LingeringCloser::Hold(int fd, std::chrono::milliseconds timeout) {
  held_.push_back({fd, MessageLoop::Clock::now() + timeout});
  ArmTimer();
}

void LingeringCloser::ArmTimer() {
  if (timer_ == 0 && !held_.empty()) timer_ = loop_.AddTimer(kPollInterval, [this] { Poll(); });
}

// One look at every held descriptor: closes those that are done. O(N) in the number held.
void LingeringCloser::Poll() {
  timer_ = 0;
  const auto now = MessageLoop::Clock::now();
  std::erase_if(held_, [now](const Held& held) {
    DiscardArrivedBytes(held.fd);
    const bool sent = SendQueueEmpty(held.fd);
    if (!sent && now < held.deadline) return false;
    // Once everything is acknowledged, closing cannot linger even with the option on.
    if (!sent) SetLingerOffForClose(held.fd);
    close(held.fd);
    return true;
  });
  ArmTimer();
}

}  // namespace platform
