// A connection accepted by a TListenSocket, which owns it: when its session closes it posts
// its end notice to its owner once. The owner is only a message target here, so this layer
// does not reach back up to the listening socket.
#pragma once

#include "platform/LineSocket.h"

namespace platform {

class TClientSocket : public TCustomLineSocket {
 public:
  explicit TClientSocket(MessageLoop& loop) : TCustomLineSocket(loop) {}

 protected:
  void DoSessionClosed(std::uint16_t error) override;

 private:
  friend class TListenSocket;
  MessageTarget* owner_ = nullptr;  // told of the end of the session
  bool end_notice_posted_ = false;
};

}  // namespace platform
