// Closes sockets whose sent data is still on its way, without blocking the thread.
//
// A plain close() of a socket whose peer still sends makes the kernel answer with a reset that
// can destroy the answer in flight; a blocking linger would freeze every other connection of
// the loop. Instead the closed socket's descriptor is kept here, still watched for input: what
// the peer sends is read and thrown away, and the peer's end of stream closes the descriptor at
// once (after it nothing can arrive, so closing is safe whatever is unacknowledged). Every
// kPollInterval the held descriptors are looked at: once the kernel's send queue is empty, or
// the time-out has passed, the descriptor is closed. The kernel's own linger option is never
// on for these sockets, so every close returns at once and the kernel sends what is left.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/MessageLoop.h"

namespace platform {

class LingeringCloser {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{20};

  explicit LingeringCloser(MessageLoop& loop);
  // Closes every descriptor still held, at once.
  ~LingeringCloser();
  LingeringCloser(const LingeringCloser&) = delete;
  LingeringCloser& operator=(const LingeringCloser&) = delete;

  // Takes over a descriptor that the loop watches with watched_events and whose send queue has
  // just been found not empty; closes it at the peer's end, when the queue is empty, or after
  // timeout.
  void Hold(int fd, std::uint32_t watched_events, std::chrono::milliseconds timeout);
  // Descriptors still held.
  std::size_t Count() const { return held_.size(); }

 private:
  class Held;

  void Close(const Held& held);
  void CloseDescriptor(int fd);
  void Poll();
  void ArmTimer();

  MessageLoop& loop_;
  std::vector<std::unique_ptr<Held>> held_;
  MessageLoop::TimerId timer_ = 0;  // 0: no timer runs (nothing is held)
};

}  // namespace platform
