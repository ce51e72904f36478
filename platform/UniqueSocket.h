// Owns one socket (or the spare handle of a listening socket) and closes it when destroyed.
#pragma once

#include "platform/SocketCalls.h"
#include "platform/UniqueHandle.h"

namespace platform {

struct SocketTraits {
  using Handle = SocketHandle;
  static constexpr SocketHandle kNone = kNoSocket;
  static void Close(SocketHandle socket) { CloseSocket(socket); }
};

using UniqueSocket = UniqueHandle<SocketTraits>;

}  // namespace platform
