// Prints figures for the message loop: posted messages per second, and a loopback transfer of
// 100 MiB in 1460-byte pieces driven by OnDataSent, both on one platform loop in one process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/LineSocket.h"
#include "platform/ListenSocket.h"
#include "platform/MessageLoop.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::MessageLoop;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts the messages it receives; in ping-pong mode re-posts each one from its handler.
class Counter : public platform::MessageTarget {
 public:
  Counter(MessageLoop& loop, long limit, bool ping_pong)
      : MessageTarget(loop), limit_(limit), ping_pong_(ping_pong) {}
  long Count() const { return count_; }

 protected:
  // Quits exactly at the limit; in ping-pong mode each handled message posts the next, so only one
  // is ever queued.
  void HandleMessage(const platform::Message&) override {
    if (++count_ == limit_) {
      Loop().Quit();
    } else if (ping_pong_) {
      Post(platform::kFirstOwnMessage);
    }
  }

 private:
  long count_ = 0;
  long limit_;
  bool ping_pong_;
};

void PostedMessages() {
  constexpr long kMessages = 2'000'000;
  {
    MessageLoop loop;
    Counter counter(loop, kMessages, false);
    const auto start = Clock::now();
    // Queues all two million before the loop runs, so this measures draining a long queue.
    for (long i = 0; i < kMessages; ++i) counter.Post(platform::kFirstOwnMessage);
    loop.Run();
    const double seconds = SecondsSince(start);
    std::printf("posted messages, all queued first:      %10.0f per second (%ld in %.3f s)\n",
                counter.Count() / seconds, counter.Count(), seconds);
  }
  {
    MessageLoop loop;
    Counter counter(loop, kMessages, true);
    const auto start = Clock::now();
    // One seed message; the handler keeps the chain going until the count reaches the limit.
    counter.Post(platform::kFirstOwnMessage);
    loop.Run();
    const double seconds = SecondsSince(start);
    std::printf("posted messages, one re-posted per round: %8.0f per second (%ld in %.3f s)\n",
                counter.Count() / seconds, counter.Count(), seconds);
  }
}

// A connected client descriptor to 127.0.0.1:port.
int ConnectTo(int port) {
  // Blocking socket, so connect has finished when it returns; any failure ends the process.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) < 0) {
    std::perror("connect");
    std::exit(1);
  }
  return fd;
}

// The listening side answers with 100 MiB, one 1460-byte piece per OnDataSent; the receiving
// side takes whatever is there on each OnDataAvailable.
double TransferSeconds() {
  constexpr std::size_t kTotal = 100u << 20;
  MessageLoop loop;
  platform::TListenSocket listener(loop);
  listener.Port = "0";
  listener.Addr = "127.0.0.1";
  // The piece size is kDefaultBufSize, which the printed figures call 1460 bytes.
  const std::string piece(platform::TCustomLineSocket::kDefaultBufSize, 'x');
  std::size_t sent = 0;
  listener.OnClientConnect = [&](platform::TListenSocket&, platform::TClientSocket& client,
                                 std::uint16_t) {
    client.OnDataSent = [&](platform::TCustomLineSocket& s, std::uint16_t) {
      if (sent >= kTotal) return;
      // The last piece is trimmed: 71,820 full pieces make 104,857,200 bytes, leaving 400 for the
      // final one.
      const std::size_t size = std::min(piece.size(), kTotal - sent);
      sent += static_cast<std::size_t>(s.Send(piece.data(), static_cast<int>(size)));
    };
    // Sends no bytes itself; every piece comes from the OnDataSent handler above.
    client.Send(nullptr, 0);
  };
  listener.Listen();

  platform::TCustomLineSocket receiver(loop);
  std::vector<char> buffer(256 * 1024);
  std::size_t received = 0;
  receiver.OnDataAvailable = [&](platform::TCustomLineSocket& s, std::uint16_t) {
    const int n = s.Receive(buffer.data(), static_cast<int>(buffer.size()));
    if (n > 0) received += static_cast<std::size_t>(n);
    // Ends the loop once every byte has arrived; reads are counted as they come, whatever their
    // size.
    if (received >= kTotal) s.Loop().Quit();
  };
  const auto start = Clock::now();
  // The connect happens after the clock starts, and the listener accepts it inside loop.Run, so
  // setup is part of the timing.
  receiver.TakeOver(ConnectTo(listener.BoundPort()));
  loop.Run();
  // Each call builds its own loop, listener and receiver, so the three runs share no state.
  return SecondsSince(start);
}

void Transfer() {
  constexpr double kMiB = 100.0;
  for (int run = 1; run <= 3; ++run) {
    const double seconds = TransferSeconds();
    // 100 MiB times 1.048576 gives decimal megabytes, 104.8576 MB.
    std::printf("loopback transfer, 100 MiB in 1460-byte pieces, run %d: %7.1f MB/s (%.3f s)\n",
                run, kMiB * 1.048576 / seconds, seconds);
  }
}

}  // namespace

int main() {
  PostedMessages();
  Transfer();
  return 0;
}
