#include "SocketTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform::testing {

void RunIdleRounds(MessageLoop& loop, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    pollfd ready{loop.Fd(), POLLIN, 0};
    poll(&ready, 1, 1);
    loop.ProcessMessages();
  }
}

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return where;
}

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

Peer::Peer(int port, int receive_buffer) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (receive_buffer > 0) {
    setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  const sockaddr_in where = Loopback(port);
  if (connect(fd_.Get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) < 0) {
    Fail("connect");
  }
  fcntl(fd_.Get(), F_SETFL, O_NONBLOCK);
}

void Peer::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno == EAGAIN) {
      pollfd room{fd_.Get(), POLLOUT, 0};
      if (poll(&room, 1, 10000) <= 0) Fail("peer send stalled");
    } else if (errno != EINTR) {
      Fail("peer send");
    }
  }
}

std::size_t Peer::TrySend(std::string_view bytes) {
  const ssize_t n = send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void Peer::ShutdownWrite() {
  shutdown(fd_.Get(), SHUT_WR);
}

void Peer::ReadAvailable() {
  char chunk[65536];
  while (!ended_) {
    const ssize_t n = recv(fd_.Get(), chunk, sizeof chunk, 0);
    if (n > 0) {
      received_.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      ended_ = true;
    } else if (errno == EAGAIN) {
      return;
    } else if (errno != EINTR) {
      ended_ = true;
      end_error_ = errno;
    }
  }
}

PlainListener::PlainListener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in where = Loopback(0);
  socklen_t len = sizeof where;
  if (bind(fd_.Get(), reinterpret_cast<sockaddr*>(&where), sizeof where) < 0 ||
      listen(fd_.Get(), SOMAXCONN) < 0 ||
      getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&where), &len) < 0) {
    Fail("listen");
  }
  port_ = ntohs(where.sin_port);
}

UniqueFd PlainListener::Accept() {
  const int fd = accept4(fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) Fail("accept");
  return UniqueFd(fd);
}

std::string Pattern(std::size_t size, std::size_t offset) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t at = offset + i;
    bytes[i] = static_cast<char>('a' + (at % 23) + (at / 4096) % 3);
  }
  return bytes;
}

}  // namespace platform::testing
