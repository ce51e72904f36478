/*
 * Implements the socket test helpers. RunIdleRounds alternates a short wait with handling whatever
 * the loop has. Peer wraps a non-blocking loopback client: Send keeps going until every byte is
 * taken, TrySend makes a single attempt, and ReadAvailable drains the socket until it would block
 * or the stream ends. PlainListener holds a listening socket on the loopback address, and Pattern
 * builds bytes whose value depends on their position in the stream.
 */
#include "SocketTestSupport.h"

#include <stdexcept>

#include "tests/support/TestSockets.h"

namespace platform::testing {

void RunIdleRounds(MessageLoop& loop, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    testing_support::WaitForLoopWork(loop, 1);
    // Runs in every round, whether or not the wait found work.
    loop.ProcessMessages();
  }
}

Peer::Peer(int port, int receive_buffer)
    : socket_(testing_support::ConnectLoopback(port, receive_buffer)) {}

void Peer::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    int error;
    const std::ptrdiff_t n = SendSome(socket_.Get(), bytes.data(), bytes.size(), error);
    if (n < 0) throw std::runtime_error("peer send: " + ErrorText(error));
    // A send of 0 bytes means the kernel buffer is full, so it waits for room and throws when the
    // wait fails.
    if (n == 0 && !testing_support::WaitWritable(socket_.Get(), 10000)) {
      throw std::runtime_error("peer send stalled");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::size_t Peer::TrySend(std::string_view bytes) {
  int error;
  const std::ptrdiff_t n = SendSome(socket_.Get(), bytes.data(), bytes.size(), error);
  // A full buffer and an error both report 0; the error code is ignored.
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void Peer::ShutdownWrite() {
  ShutdownSocket(socket_.Get(), kShutSend);
}

void Peer::ReadAvailable() {
  char chunk[65536];
  while (!ended_) {
    int error;
    const std::ptrdiff_t n = ReceiveSome(socket_.Get(), chunk, sizeof chunk, error);
    if (n > 0) {
      received_.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || error != 0) {
      ended_ = true;
      end_error_ = error;
    } else {
      // A negative result with no error means nothing more has arrived yet.
      return;
    }
  }
}

PlainListener::PlainListener() {
  // port_ is passed to ListenLoopback, and Port() returns what it holds afterwards.
  socket_.Reset(testing_support::ListenLoopback(port_));
}

UniqueSocket PlainListener::Accept() {
  return UniqueSocket(testing_support::AcceptWaiting(socket_.Get()));
}

std::string Pattern(std::size_t size, std::size_t offset) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t at = offset + i;
    // Each byte depends only on its absolute offset, so Pattern(n, k) matches the bytes at offset
    // k of a longer pattern. For example, offset 4096 gives 'a' + 2 + 1, that is 'd'. The period
    // of 23 does not divide 4096, so a block moved by 4096 bytes does not repeat itself.
    bytes[i] = static_cast<char>('a' + (at % 23) + (at / 4096) % 3);
  }
  return bytes;
}

}  // namespace platform::testing
