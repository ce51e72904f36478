// Closes sockets whose sent data is still on its way, without blocking the thread.
//
// A socket with a linger time-out makes a plain close() wait until its data has left, which
// would freeze every other connection of the loop. Instead the closed socket's descriptor is
// kept here and looked at every kPollInterval: once the kernel's send queue is empty, or the
// time-out has passed, lingering is turned off and the descriptor closed. Meanwhile bytes the
// peer still sends are read and thrown away, so that no reset destroys the answer in flight.
#pragma once

#include <chrono>
#include <cstddef>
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

  // Takes the descriptor over and closes it when its send queue is empty or after timeout.
  void Add(int fd, std::chrono::milliseconds timeout);
  // Add for a descriptor whose send queue has just been found not empty: it is held at once.
  void Hold(int fd, std::chrono::milliseconds timeout);
  // Descriptors still held.
  std::size_t Count() const { return held_.size(); }

 private:
  struct Held {
    int fd;
    MessageLoop::Clock::time_point deadline;
  };

  void Poll();
  void ArmTimer();

  MessageLoop& loop_;
  std::vector<Held> held_;
  MessageLoop::TimerId timer_ = 0;  // 0: no timer runs (nothing is held)
};

}  // namespace platform
