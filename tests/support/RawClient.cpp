/*
 * Implements the test client over the platform socket calls, plus helpers that drive a message
 * loop on the client's own thread. RunLoopUntil is the base: SendWhileRunning and ReadToEnd pass
 * it a done() check that does the client's work on each round.
 */
#include "tests/support/RawClient.h"

#include <stdexcept>

#include "platform/SocketCalls.h"
#include "tests/support/TestSockets.h"

namespace testing_support {

RawClient::RawClient(int port) : socket_(ConnectLoopback(port)) {}

RawClient::~RawClient() {
  Close();
}

void RawClient::Send(std::string_view bytes) {
  // A partial send leaves the rest in bytes. A count of 0 waits up to 10 seconds for room and then
  // tries again; if there is still no room, it throws.
  while (!bytes.empty()) {
    int error;
    const std::ptrdiff_t n = platform::SendSome(socket_, bytes.data(), bytes.size(), error);
    if (n < 0) throw std::runtime_error("send failed: " + platform::ErrorText(error));
    if (n == 0 && !WaitWritable(socket_, 10000)) throw std::runtime_error("send stalled");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void RawClient::ShutdownSend() {
  platform::ShutdownSocket(socket_, platform::kShutSend);
}

void RawClient::Close() {
  if (socket_ != platform::kNoSocket) platform::CloseSocket(socket_);
  socket_ = platform::kNoSocket;
}

bool RawClient::Poll() {
  char buffer[65536];
  // Reads until nothing more is waiting. Once ended_ is set, later calls read nothing and return
  // true.
  while (!ended_ && socket_ != platform::kNoSocket) {
    int error;
    const std::ptrdiff_t n = platform::ReceiveSome(socket_, buffer, sizeof buffer, error);
    if (n > 0) {
      received_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || error != 0) {
      ended_ = true;  // end of the data, or a reset
      reset_ = error != 0;
    } else {
      // A negative count with no error stops reading without marking the end.
      break;
    }
  }
  return ended_;
}

bool RunLoopUntil(platform::MessageLoop& loop, const std::function<bool()>& done,
                  std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // done() is checked before the deadline, so a condition that already holds returns true without
  // running the loop.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Waits for the loop to have work; the short time-out lets done() look at a client too.
    WaitForLoopWork(loop, 5);
    loop.ProcessMessages();
  }
  return true;
}

void RunLoopUntilIdle(platform::MessageLoop& loop) {
  // The 10,000 rounds bound a loop that keeps making work for itself; running out of them throws.
  for (int round = 0; round < 10000; ++round) {
    if (!LoopHasWork(loop) && loop.PendingMessages() == 0) return;
    loop.ProcessMessages();
  }
  throw std::runtime_error("the loop never became idle");
}

bool SendWhileRunning(platform::MessageLoop& loop, RawClient& client, std::string_view bytes) {
  // The sending happens inside done(), so each round of the loop sends what fits. A failed send is
  // tried again until the time limit.
  return RunLoopUntil(loop, [&] {
    int error;
    const std::ptrdiff_t n = platform::SendSome(client.Fd(), bytes.data(), bytes.size(), error);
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
