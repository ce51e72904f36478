/*
 * The POSIX backend of the test socket calls. Connections block while connecting and become
 * non-blocking afterwards. The listener binds port 0 and reads back the port it got. Every wait is
 * a poll, and the loop's work is seen by polling the loop's descriptor.
 */
#include "tests/support/TestSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testing_support {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return where;
}

[[noreturn]] void Fail(const char* what) {
  // The message takes errno as it stands when Fail runs.
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

platform::SocketHandle ConnectLoopback(int port, int receive_buffer) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("socket");
  if (receive_buffer > 0) {
    // Set before connect, because TCP settles the window scale during the handshake.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  const sockaddr_in where = Loopback(port);
  // The kernel completes the handshake from the listen queue, before the server accepts.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) < 0) {
    close(fd);
    Fail("connect");
  }
  // Set after connect, so connect itself waits until the connection is made and the caller gets a
  // connected socket.
  fcntl(fd, F_SETFL, O_NONBLOCK);
  return fd;
}

platform::SocketHandle ListenLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel choose a free port; getsockname then reads back the port it chose.
  sockaddr_in where = Loopback(0);
  socklen_t len = sizeof where;
  // A failure at any step, socket included, ends in the one "listen" error.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) < 0 ||
      listen(fd, SOMAXCONN) < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&where), &len) < 0) {
    Fail("listen");
  }
  port = ntohs(where.sin_port);
  return fd;
}

platform::SocketHandle AcceptWaiting(platform::SocketHandle listener) {
  const int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) Fail("accept");
  return fd;
}

bool WaitWritable(platform::SocketHandle socket, int ms) {
  pollfd room{static_cast<int>(socket), POLLOUT, 0};
  // A count above 0 means the socket is ready; poll also counts an error or a hang-up as ready. A
  // time-out or a failed poll gives false.
  return poll(&room, 1, ms) > 0;
}

bool WaitReadable(platform::SocketHandle socket, int ms) {
  pollfd ready{static_cast<int>(socket), POLLIN, 0};
  return poll(&ready, 1, ms) > 0;
}

void WaitForLoopWork(platform::MessageLoop& loop, int ms) {
  pollfd ready{loop.Fd(), POLLIN, 0};
  // The result is ignored: the call returns when there is work or after ms.
  poll(&ready, 1, ms);
}

bool LoopHasWork(platform::MessageLoop& loop) {
  pollfd ready{loop.Fd(), POLLIN, 0};
  // A time-out of 0 checks without waiting.
  return poll(&ready, 1, 0) > 0;
}

}  // namespace testing_support
