// Closes sockets whose sent data is still on its way, without blocking the thread.
//
// A socket with a linger time-out makes a plain close() wait until its data has left, which
// would freeze every other connection of the loop. Instead the closed socket is kept here and
// looked at every kPollInterval: once its sent data has settled (SentDataSettled), or the
// time-out has passed, lingering is turned off and the socket closed. Meanwhile bytes the
// peer still sends are read and thrown away, so that no reset destroys the answer in flight.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "platform/MessageLoop.h"
#include "platform/SocketTypes.h"

namespace platform {

class LingeringCloser {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{20};

  explicit LingeringCloser(MessageLoop& loop);
  // Closes every socket still held, at once.
  ~LingeringCloser();
  LingeringCloser(const LingeringCloser&) = delete;
  LingeringCloser& operator=(const LingeringCloser&) = delete;

  // Takes the socket over and closes it when its sent data has settled or after timeout.
  void Add(SocketHandle socket, std::chrono::milliseconds timeout);
  // Add for a socket whose sent data has just been found unsettled: it is held at once.
  void Hold(SocketHandle socket, std::chrono::milliseconds timeout);
  // Sockets still held.
  std::size_t Count() const { return held_.size(); }

 private:
  struct Held {
    SocketHandle socket;
    MessageLoop::Clock::time_point deadline;
  };

  void Poll();
  void ArmTimer();

  MessageLoop& loop_;
  std::vector<Held> held_;
  MessageLoop::TimerId timer_ = 0;  // 0: no timer runs (nothing is held)
};

}  // namespace platform
