#include "platform/LingeringCloser.h"

#include <algorithm>

#include "platform/SocketCalls.h"

namespace platform {

// One held socket: the loop hands its input events here.
class LingeringCloser::Held final : public IoHandler {
 public:
  Held(LingeringCloser& closer, SocketHandle socket, MessageLoop::Clock::time_point deadline)
      : closer_(closer), socket_(socket), deadline_(deadline) {}
  SocketHandle Socket() const { return socket_; }
  MessageLoop::Clock::time_point Deadline() const { return deadline_; }

  // Bytes the peer still sends are thrown away; its end (or an error) closes at once.
  void HandleIo(std::uint32_t) override {
    if (DiscardArrivedBytes(socket_)) closer_.Close(*this);
  }

 private:
  LingeringCloser& closer_;
  const SocketHandle socket_;
  const MessageLoop::Clock::time_point deadline_;
};

LingeringCloser::LingeringCloser(MessageLoop& loop) : loop_(loop) {}

LingeringCloser::~LingeringCloser() {
  loop_.CancelTimer(timer_);
  for (const auto& held : held_) CloseSocketNow(held->Socket());
}

void LingeringCloser::Hold(SocketHandle socket, std::uint32_t watched_events,
                           std::chrono::milliseconds timeout) {
  held_.push_back(std::make_unique<Held>(*this, socket, MessageLoop::Clock::now() + timeout));
  loop_.HandOver(socket, *held_.back());
  // Input only: a watch for room to write would report readiness on every round.
  if (watched_events != kIoRead) loop_.ModifyWatch(socket, kIoRead);
  ArmTimer();
}

// Removes the held socket and closes it. O(N) in the number held.
void LingeringCloser::Close(const Held& held) {
  const SocketHandle socket = held.Socket();
  CloseSocketNow(socket);
  std::erase_if(held_, [socket](const auto& entry) { return entry->Socket() == socket; });
}

void LingeringCloser::CloseSocketNow(SocketHandle socket) {
  loop_.ForgetClosing(socket);
  CloseSocket(socket);
}

void LingeringCloser::ArmTimer() {
  if (timer_ == 0 && !held_.empty()) timer_ = loop_.AddTimer(kPollInterval, [this] { Poll(); });
}

// One look at every held socket: closes those that are done. O(N) in the number held.
void LingeringCloser::Poll() {
  timer_ = 0;
  const auto now = MessageLoop::Clock::now();
  std::erase_if(held_, [this, now](const auto& held) {
    if (now < held->Deadline() && !SentDataSettled(held->Socket())) return false;
    CloseSocketNow(held->Socket());
    return true;
  });
  ArmTimer();
}

}  // namespace platform
