// Closes sockets whose sent data is still on its way, without blocking the thread.
//
// A plain close of a socket whose peer still sends makes the system answer with a reset that
// can destroy the answer in flight; a blocking linger would freeze every other connection of
// the loop. Instead the closed socket is kept here, still watched for input: what the peer
// sends is read and thrown away, and the peer's end of stream closes the socket at once (after
// it nothing can arrive, so closing is safe whatever is unacknowledged). Every kPollInterval
// the held sockets are looked at: once their sent data has settled (SentDataSettled), or the
// time-out has passed, the socket is closed. The system's own linger option is never on for
// these sockets, so every close returns at once and the system sends what is left.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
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

  // Takes over a socket that the loop watches with watched_events and whose sent data has just
  // been found unsettled; closes it at the peer's end, once the data has settled, or after
  // timeout.
  void Hold(SocketHandle socket, std::uint32_t watched_events, std::chrono::milliseconds timeout);
  // Sockets still held.
  std::size_t Count() const { return held_.size(); }

 private:
  class Held;

  void Close(const Held& held);
  void CloseSocketNow(SocketHandle socket);
  void Poll();
  void ArmTimer();

  MessageLoop& loop_;
  std::vector<std::unique_ptr<Held>> held_;
  MessageLoop::TimerId timer_ = 0;  // 0: no timer runs (nothing is held)
};

}  // namespace platform
