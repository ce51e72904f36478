// Types shared by the event-driven socket classes.
#pragma once

#include <cstdint>

namespace platform {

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

// Messages the socket layer posts to its own objects; all below WM_USER.
enum SocketMessage : unsigned {
  WM_SOCKET_CLOSE_DELAYED = 0x0101,  // delayed close; WParam: the error that broke the connection
  WM_SOCKET_REDELIVER,               // buffered bytes again (after a line-mode switch, or the rest)
  WM_SOCKET_DATA_SENT,               // the send queue has become empty
  WM_SOCKET_CLIENT_CLOSED,           // a client's end notice to its listening socket
};

}  // namespace platform
