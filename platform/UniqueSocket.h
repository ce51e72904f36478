// Owns one socket (or the spare handle of a listening socket) and closes it when destroyed.
#pragma once

#include <utility>

#include "platform/SocketCalls.h"

namespace platform {

class UniqueSocket {
 public:
  UniqueSocket() = default;
  explicit UniqueSocket(SocketHandle socket) : socket_(socket) {}
  ~UniqueSocket() { Reset(); }
  UniqueSocket(UniqueSocket&& other) noexcept : socket_(other.Release()) {}
  UniqueSocket& operator=(UniqueSocket&& other) noexcept {
    Reset(other.Release());
    return *this;
  }

  SocketHandle Get() const { return socket_; }
  explicit operator bool() const { return socket_ != kNoSocket; }
  // Gives the socket up without closing it.
  SocketHandle Release() { return std::exchange(socket_, kNoSocket); }
  void Reset(SocketHandle socket = kNoSocket) {
    if (socket_ != kNoSocket) CloseSocket(socket_);
    socket_ = socket;
  }

 private:
  SocketHandle socket_ = kNoSocket;
};

}  // namespace platform
