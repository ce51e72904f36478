// Helpers for tests that drive the socket classes over real TCP connections on 127.0.0.1,
// with the message loop run by the test itself.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/MessageLoop.h"
#include "platform/UniqueSocket.h"
#include "tests/support/RawClient.h"

namespace platform::testing {

using namespace std::chrono_literals;

// Runs the loop until done() holds; false when the time limit passed first.
using testing_support::RunLoopUntil;

// Handles what is ready a few times over, for checks that something does NOT happen.
void RunIdleRounds(MessageLoop& loop, int rounds = 20);

// The test's side of a connection: a plain non-blocking TCP client.
class Peer {
 public:
  // Connects to 127.0.0.1:port; a receive buffer size other than 0 makes a slow reader's
  // window small.
  explicit Peer(int port, int receive_buffer = 0);
  explicit Peer(UniqueSocket socket) : socket_(std::move(socket)) {}

  SocketHandle Fd() const { return socket_.Get(); }
  // Writes all of bytes, waiting for room when the kernel is full.
  void Send(std::string_view bytes);
  // Writes what the kernel takes now; returns how much.
  std::size_t TrySend(std::string_view bytes);
  void ShutdownWrite();
  void Close() { socket_.Reset(); }

  // Appends what has arrived to Received(); notes the end of the stream or a reset.
  void ReadAvailable();
  const std::string& Received() const { return received_; }
  bool Ended() const { return ended_; }
  int EndError() const { return end_error_; }  // 0 for a plain end, else the error code

 private:
  UniqueSocket socket_;
  std::string received_;
  bool ended_ = false;
  int end_error_ = 0;
};

// A listening socket of the test's own, for attaching an accepted descriptor by hand.
class PlainListener {
 public:
  PlainListener();
  int Port() const { return port_; }
  // Takes the next connection (blocking until it is there).
  UniqueSocket Accept();

 private:
  UniqueSocket socket_;
  int port_ = 0;
};

// A pattern of bytes whose content tells a lost or reordered byte.
std::string Pattern(std::size_t size, std::size_t offset = 0);

}  // namespace platform::testing
