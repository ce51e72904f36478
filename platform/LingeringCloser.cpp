#include "platform/LingeringCloser.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/SocketCalls.h"

namespace platform {

// One held descriptor: the loop hands its input events here.
class LingeringCloser::Held final : public IoHandler {
 public:
  Held(LingeringCloser& closer, int fd, MessageLoop::Clock::time_point deadline)
      : closer_(closer), fd_(fd), deadline_(deadline) {}
  int Fd() const { return fd_; }
  MessageLoop::Clock::time_point Deadline() const { return deadline_; }

  // Bytes the peer still sends are thrown away; its end (or an error) closes at once.
  void HandleIo(std::uint32_t) override {
    if (DiscardArrivedBytes(fd_)) closer_.Close(*this);
  }

 private:
  LingeringCloser& closer_;
  const int fd_;
  const MessageLoop::Clock::time_point deadline_;
};

LingeringCloser::LingeringCloser(MessageLoop& loop) : loop_(loop) {}

LingeringCloser::~LingeringCloser() {
  loop_.CancelTimer(timer_);
  for (const auto& held : held_) CloseDescriptor(held->Fd());
}

void LingeringCloser::Hold(int fd, std::uint32_t watched_events,
                           std::chrono::milliseconds timeout) {
  held_.push_back(std::make_unique<Held>(*this, fd, MessageLoop::Clock::now() + timeout));
  loop_.HandOver(fd, *held_.back());
  // Input only: a watch for room to write would report readiness on every round.
  if (watched_events != EPOLLIN) loop_.ModifyWatch(fd, EPOLLIN);
  ArmTimer();
}

// Removes the held descriptor and closes it. O(N) in the number held.
void LingeringCloser::Close(const Held& held) {
  const int fd = held.Fd();
  CloseDescriptor(fd);
  std::erase_if(held_, [fd](const auto& entry) { return entry->Fd() == fd; });
}

void LingeringCloser::CloseDescriptor(int fd) {
  loop_.ForgetClosing(fd);
  close(fd);
}

void LingeringCloser::ArmTimer() {
  if (timer_ == 0 && !held_.empty()) timer_ = loop_.AddTimer(kPollInterval, [this] { Poll(); });
}

// One look at every held descriptor: closes those that are done. O(N) in the number held.
void LingeringCloser::Poll() {
  timer_ = 0;
  const auto now = MessageLoop::Clock::now();
  std::erase_if(held_, [this, now](const auto& held) {
    if (now < held->Deadline() && !SendQueueEmpty(held->Fd())) return false;
    CloseDescriptor(held->Fd());
    return true;
  });
  ArmTimer();
}

}  // namespace platform
