#include "tests/support/RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testing_support {

RawClient::RawClient(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The kernel completes the handshake from the listen queue, before the server accepts.
  if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd_);
    throw std::runtime_error("connect failed");
  }
}

RawClient::~RawClient() {
  Close();
}

void RawClient::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("send failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void RawClient::ShutdownSend() {
  shutdown(fd_, SHUT_WR);
}

void RawClient::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool RawClient::Poll() {
  char buffer[65536];
  while (!ended_ && fd_ >= 0) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      received_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      ended_ = true;  // end of the data, or a reset
    } else if (errno != EINTR) {
      break;
    }
  }
  return ended_;
}

bool RunLoopUntil(platform::MessageLoop& loop, const std::function<bool()>& done,
                  std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Waits for the loop to have work; the short time-out lets done() look at a client too.
    pollfd ready{loop.Fd(), POLLIN, 0};
    poll(&ready, 1, 5);
    loop.ProcessMessages();
  }
  return true;
}

void RunLoopUntilIdle(platform::MessageLoop& loop) {
  for (int round = 0; round < 10000; ++round) {
    pollfd ready{loop.Fd(), POLLIN, 0};
    if (poll(&ready, 1, 0) == 0 && loop.PendingMessages() == 0) return;
    loop.ProcessMessages();
  }
  throw std::runtime_error("the loop never became idle");
}

bool SendWhileRunning(platform::MessageLoop& loop, RawClient& client, std::string_view bytes) {
  return RunLoopUntil(loop, [&] {
    const ssize_t n = send(client.Fd(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
    return bytes.empty();
  });
}

std::string ReadToEnd(platform::MessageLoop& loop, RawClient& client) {
  if (!RunLoopUntil(loop, [&] { return client.Poll(); })) {
    throw std::runtime_error("the server never ended its answer");
  }
  return client.Received();
}

}  // namespace testing_support
