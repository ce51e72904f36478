// A connection accepted by a TListenSocket, which owns it: when its session closes it posts
// its end notice to the listening socket once.
#pragma once

#include "platform/LineSocket.h"

namespace platform {

class TListenSocket;

class TClientSocket : public TCustomLineSocket {
 public:
  explicit TClientSocket(MessageLoop& loop) : TCustomLineSocket(loop) {}

 protected:
  void DoSessionClosed(std::uint16_t error) override;

 private:
  friend class TListenSocket;
  TListenSocket* server_ = nullptr;  // the owner, told of the end of the session
  bool end_notice_posted_ = false;
};

}  // namespace platform
