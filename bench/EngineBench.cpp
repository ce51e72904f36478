// The engine's first figures: THttpConnection serving a 1 KiB and a 100 MiB document to
// clients driven by the same message loop, in one process, over loopback. Client and server
// share one thread, so these are lower bounds for the server alone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/HttpConnection.h"
#include "platform/ListenSocket.h"
#include "platform/MessageLoop.h"

namespace {

// One client that sends a request on a fresh connection and reads the answer until the server
// ends it, then reports how many bytes came.
class LoadClient : private platform::IoHandler {
 public:
  // Keeps the request and callback only; nothing connects until Begin. The callback gets the
  // client itself, so Run can start the next request on the same object.
  LoadClient(platform::MessageLoop& loop, int port, std::string request,
             std::function<void(LoadClient&, std::int64_t)> on_done)
      : loop_(loop), port_(port), request_(std::move(request)), on_done_(std::move(on_done)) {}
  ~LoadClient() { Disconnect(); }

  // Can be called again after the client has finished, as Run's callback does: the counters start
  // from zero and a new descriptor replaces the closed one.
  void Begin() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);  // completes in the loop
    sent_ = 0;
    received_ = 0;
    // EPOLLOUT reports when the non-blocking connect has finished, so the first send waits for it.
    loop_.Watch(fd_, EPOLLOUT | EPOLLIN, *this);
  }

 private:
  void HandleIo(std::uint32_t events) override {
    // A partial send keeps its place in sent_ and goes on at the next EPOLLOUT; once the whole
    // request is out, only EPOLLIN stays watched so writability no longer wakes the loop.
    if (sent_ < request_.size() && (events & EPOLLOUT)) {
      const ssize_t n = send(fd_, request_.data() + sent_, request_.size() - sent_, MSG_NOSIGNAL);
      if (n > 0) sent_ += static_cast<std::size_t>(n);
      if (sent_ == request_.size()) loop_.ModifyWatch(fd_, EPOLLIN);
    }
    if (!(events & (EPOLLIN | EPOLLHUP | EPOLLERR))) return;
    // Reads until the socket would block; a zero return (the server closed) or any other error
    // ends the exchange, and received_ counts the header bytes too.
    for (;;) {
      const ssize_t n = recv(fd_, buffer_, sizeof buffer_, 0);
      if (n > 0) {
        received_ += n;
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
      } else {
        // Runs before on_done_, because on_done_ may call Begin, which opens and watches a new
        // descriptor in fd_.
        Disconnect();
        on_done_(*this, received_);
        return;
      }
    }
  }

  // Does nothing once fd_ is -1, so the destructor can follow an earlier Disconnect.
  void Disconnect() {
    if (fd_ < 0) return;
    loop_.Unwatch(fd_);
    close(fd_);
    fd_ = -1;
  }

  platform::MessageLoop& loop_;
  int port_;
  std::string request_;
  std::function<void(LoadClient&, std::int64_t)> on_done_;
  int fd_ = -1;
  std::size_t sent_ = 0;
  std::int64_t received_ = 0;
  char buffer_[65536];
};

struct Result {
  double seconds;
  int failed;
};

// Serves `total` requests for `path` from `concurrency` clients, each on a new connection.
Result Run(platform::MessageLoop& loop, int port, const std::string& path, int total,
           int concurrency, std::int64_t expected_bytes) {
  // started counts calls to Begin, finished counts calls to on_done.
  int started = 0, finished = 0, failed = 0;
  std::vector<std::unique_ptr<LoadClient>> clients;
  // A finished client is reused for the next request, so at most `concurrency` connections are
  // open. With 20000 requests and 50 clients, 50 start here, each finish starts one more until
  // started reaches 20000, and the loop quits when finished reaches 20000.
  auto on_done = [&](LoadClient& client, std::int64_t bytes) {
    ++finished;
    if (bytes != expected_bytes) ++failed;
    if (started < total) {
      ++started;
      client.Begin();
    } else if (finished == total) {
      loop.Quit();
    }
  };
  // HTTP/1.0 with no headers, so the server closes after the answer; that close is how LoadClient
  // knows it is done.
  const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
  const auto begin = std::chrono::steady_clock::now();
  // With fewer requests than clients, only `total` clients are made.
  for (int i = 0; i < concurrency && started < total; ++i) {
    clients.push_back(std::make_unique<LoadClient>(loop, port, request, on_done));
    ++started;
    clients.back()->Begin();
  }
  loop.Run();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
  return {elapsed.count(), failed};
}

// For "text/html" and 1024 bytes the head is 17 + 25 + 22 + 46 + 2 = 112 bytes, so 1136 in all.
std::int64_t AnswerBytes(const std::string& type, std::int64_t size) {
  // Status line, three header lines without the date, the date line, the empty line.
  const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: " + type +
                           "\r\nContent-Length: " + std::to_string(size) +
                           "\r\nLast-Modified: Sat, 01 Jan 2000 12:34:56 GMT\r\n\r\n";
  return static_cast<std::int64_t>(head.size()) + size;
}

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "taliven-bench-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in the string itself.
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path folder = pattern;
  // kLarge is 104,857,600 bytes.
  constexpr std::int64_t kSmall = 1024, kLarge = std::int64_t{100} << 20;
  {
    // The temporary stream closes at the end of this statement, and the block's end closes
    // `large`, so both files are complete before serving starts.
    std::ofstream(folder / "index.htm", std::ios::binary) << std::string(kSmall, 'x');
    std::ofstream large(folder / "large.bin", std::ios::binary);
    const std::string block(1 << 20, 'y');
    for (int i = 0; i < 100; ++i) large << block;
  }

  platform::MessageLoop loop;
  platform::TListenSocket listener(loop);
  // Every accepted connection is a THttpConnection, which the static_cast below relies on.
  listener.ClientClass = [](platform::MessageLoop& l) {
    return std::make_unique<engine::THttpConnection>(l);
  };
  listener.OnClientConnect = [&](platform::TListenSocket&, platform::TClientSocket& client,
                                 std::uint16_t) {
    auto& connection = static_cast<engine::THttpConnection&>(client);
    connection.DocDir = folder.string();
    connection.DefaultDoc = "index.htm";
  };
  listener.Addr = "127.0.0.1";
  // Port 0 lets the system pick a free port, read back with BoundPort.
  listener.Port = "0";
  listener.Listen();
  if (listener.State() != platform::wsListening) {
    std::fprintf(stderr, "cannot listen: %s\n", listener.LastListenError().c_str());
    return 1;
  }
  const int port = listener.BoundPort();

  // The Last-Modified line has a fixed length, whatever the date.
  const std::int64_t small_answer = AnswerBytes("text/html", kSmall);
  // ".bin" has no type of its own, so the server answers with application/binary.
  const std::int64_t large_answer = AnswerBytes("application/binary", kLarge);

  std::printf("engine: THttpConnection, client and server on one loop, loopback\n");
  // Each Run uses the same loop again: Quit ends one Run and the next calls Run afresh.
  for (int concurrency : {1, 50}) {
    constexpr int kRequests = 20000;
    const Result r = Run(loop, port, "/", kRequests, concurrency, small_answer);
    std::printf(
        "1 KiB document, new connection per request, %2d clients: %8.0f requests/s"
        "  (%d requests, %d failed)\n",
        concurrency, kRequests / r.seconds, kRequests, r.failed);
  }
  for (int run = 1; run <= 3; ++run) {
    const Result r = Run(loop, port, "/large.bin", 1, 1, large_answer);
    // Decimal megabytes: 104,857,600 / 1e6 gives 104.8576 MB per run.
    std::printf("100 MiB document, run %d: %8.1f MB/s  (%d failed)\n", run,
                kLarge / 1e6 / r.seconds, r.failed);
  }

  std::filesystem::remove_all(folder);
  return 0;
}
