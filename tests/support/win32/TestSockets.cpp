/*
 * Gives Windows tests raw loopback TCP sockets: a listener on a port the system picks, a client
 * that connects to a port, and accepting a pending connection. It also waits for socket readiness
 * and for thread messages, which carry the message loop's notices. Every socket is made through a
 * platform call first, so Winsock is started. Socket errors throw std::runtime_error with the WSA
 * error code.
 */
#include "tests/support/TestSockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <stdexcept>
#include <string>

namespace testing_support {

namespace {

// The port is narrowed to 16 bits, and both port and address are put in network byte order.
sockaddr_in Loopback(int port) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return where;
}

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": error " + std::to_string(WSAGetLastError()));
}

SOCKET NewSocket() {
  // The platform layer starts Winsock on its first call; this is one.
  platform::ParseIPv4("127.0.0.1");
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) Fail("socket");
  return socket;
}

}  // namespace

platform::SocketHandle ConnectLoopback(int port, int receive_buffer) {
  const SOCKET socket = NewSocket();
  // Zero or a negative value keeps the system's default receive buffer.
  if (receive_buffer > 0) {
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receive_buffer),
               sizeof receive_buffer);
  }
  const sockaddr_in where = Loopback(port);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
    closesocket(socket);
    Fail("connect");
  }
  // Non-blocking mode is set only after the blocking connect has finished.
  u_long on = 1;
  ioctlsocket(socket, FIONBIO, &on);
  return static_cast<platform::SocketHandle>(socket);
}

platform::SocketHandle ListenLoopback(int& port) {
  const SOCKET socket = NewSocket();
  // Port 0 makes bind pick a free port. getsockname then reads it back into where, and port
  // receives it in host order.
  sockaddr_in where = Loopback(0);
  int len = sizeof where;
  if (bind(socket, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
      listen(socket, SOMAXCONN) != 0 ||
      getsockname(socket, reinterpret_cast<sockaddr*>(&where), &len) != 0) {
    Fail("listen");
  }
  port = ntohs(where.sin_port);
  return static_cast<platform::SocketHandle>(socket);
}

platform::SocketHandle AcceptWaiting(platform::SocketHandle listener) {
  // Blocks until a client is pending, because the listener is left in blocking mode.
  const SOCKET socket = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  if (socket == INVALID_SOCKET) Fail("accept");
  return static_cast<platform::SocketHandle>(socket);
}

bool WaitWritable(platform::SocketHandle socket, int ms) {
  WSAPOLLFD room{};
  room.fd = static_cast<SOCKET>(socket);
  room.events = POLLWRNORM;
  // A timeout returns 0 and an error returns -1, so both give false.
  return WSAPoll(&room, 1, ms) > 0;
}

bool WaitReadable(platform::SocketHandle socket, int ms) {
  WSAPOLLFD ready{};
  ready.fd = static_cast<SOCKET>(socket);
  ready.events = POLLRDNORM;
  return WSAPoll(&ready, 1, ms) > 0;
}

void WaitForLoopWork(platform::MessageLoop&, int ms) {
  // Waits up to ms for any thread message. MWMO_INPUTAVAILABLE also counts input that is already
  // queued but not yet read.
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

bool LoopHasWork(platform::MessageLoop&) {
  // The loop's notices are messages of the thread.
  return GetQueueStatus(QS_ALLINPUT) != 0;
}

}  // namespace testing_support
