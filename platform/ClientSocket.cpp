#include "platform/ClientSocket.h"

#include <cstdint>

#include "platform/ListenSocket.h"

namespace platform {

void TClientSocket::DoSessionClosed(std::uint16_t error) {
  // The notice goes first, so that a handler that throws cannot keep the client alive.
  if (server_ && !end_notice_posted_) {
    end_notice_posted_ = true;
    server_->PostMessage(WM_SOCKET_CLIENT_CLOSED, 0, reinterpret_cast<std::intptr_t>(this));
  }
  TCustomLineSocket::DoSessionClosed(error);
}

}  // namespace platform
