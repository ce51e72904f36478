// Types shared by the event-driven socket classes.
#pragma once

#include <cstdint>

namespace platform {

// A socket as the system names it: a descriptor on Linux, a SOCKET on Windows. Opaque to
// everything above the platform layer.
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// Readiness bits of a watch; on Linux they are epoll's own. Error and hang-up are reported
// whether asked for or not.
inline constexpr std::uint32_t kIoRead = 0x001;
inline constexpr std::uint32_t kIoWrite = 0x004;
inline constexpr std::uint32_t kIoError = 0x008;
inline constexpr std::uint32_t kIoHangUp = 0x010;

enum TSocketState : std::uint8_t {
  wsInvalidState,
  wsOpened,
  wsBound,
  wsConnecting,
  wsConnected,
  wsAccepting,
  wsListening,
  wsClosed,
};

enum TSocketLingerOnOff : std::uint8_t { wsLingerOff, wsLingerOn, wsLingerNoSet };

// Which direction ShutDown ends, with the values both systems give them.
enum TShutdownHow : int { kShutReceive = 0, kShutSend = 1, kShutBoth = 2 };

// Messages the socket layer posts to its own objects; all below kFirstOwnMessage.
enum SocketMessage : unsigned {
  WM_SOCKET_CLOSE_DELAYED = 0x0101,  // delayed close; WParam: the error that broke the connection
  WM_SOCKET_REDELIVER,               // buffered bytes again (after a line-mode switch, or the rest)
  WM_SOCKET_DATA_SENT,               // the send queue has become empty
  WM_SOCKET_CLIENT_CLOSED,           // a client's end notice to its listening socket
};

}  // namespace platform
