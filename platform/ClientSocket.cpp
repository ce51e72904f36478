#include "platform/ClientSocket.h"

#include <cstdint>

#include "platform/SocketTypes.h"

namespace platform {

void TClientSocket::DoSessionClosed(std::uint16_t error) {
  // The notice goes first, so that a handler that throws cannot keep the client alive.
  if (owner_ && !end_notice_posted_) {
    end_notice_posted_ = true;
    owner_->Post(WM_SOCKET_CLIENT_CLOSED, 0, reinterpret_cast<std::intptr_t>(this));
  }
  TCustomLineSocket::DoSessionClosed(error);
}

}  // namespace platform
