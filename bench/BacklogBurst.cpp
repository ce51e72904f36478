// Measures how long a burst of clients that connect at once waits for a banner server, with a
// listen backlog of 5 and with SOMAXCONN (what the listening socket uses).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ListenSocket.h"
#include "platform/MessageLoop.h"
#include "platform/posix/UniqueFd.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kClients = 50;
constexpr auto kPatience = std::chrono::seconds(10);  // a client not served by then is stuck

struct Client {
  platform::UniqueFd fd;
  std::string received;
  double seconds = -1;  // until the banner arrived
};

void Burst(int backlog, const char* name) {
  platform::MessageLoop loop;
  platform::TListenSocket listener(loop);
  listener.Port = "0";
  listener.Addr = "127.0.0.1";
  listener.Banner = "hi";
  listener.Listen();
  listen(listener.HSocket(), backlog);  // a listening socket takes a new backlog

  // Every client starts connecting before the server gets to accept any of them.
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(listener.BoundPort()));
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<Client> clients(kClients);
  const auto start = Clock::now();
  for (Client& c : clients) {
    c.fd.Reset(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    connect(c.fd.Get(), reinterpret_cast<const sockaddr*>(&where), sizeof where);
  }

  int done = 0;
  while (done < kClients && Clock::now() - start < kPatience) {
    pollfd ready{loop.Fd(), POLLIN, 0};
    poll(&ready, 1, 1);
    loop.ProcessMessages();
    for (Client& c : clients) {
      if (c.seconds >= 0) continue;
      char chunk[16];
      const ssize_t n = recv(c.fd.Get(), chunk, sizeof chunk, 0);
      if (n > 0) c.received.append(chunk, static_cast<std::size_t>(n));
      if (c.received == "hi\r\n") {
        c.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ++done;
      }
    }
  }
  std::vector<double> times;
  for (const Client& c : clients) {
    if (c.seconds >= 0) times.push_back(c.seconds);
  }
  std::sort(times.begin(), times.end());
  const auto slow = std::count_if(times.begin(), times.end(), [](double t) { return t > 0.5; });
  std::printf(
      "backlog %-9s: %2d of %d clients served within %lld s (%ld of them after more than 0.5 s), "
      "slowest served %.3f s\n",
      name, done, kClients, static_cast<long long>(kPatience.count()), static_cast<long>(slow),
      times.empty() ? 0.0 : times.back());
}

}  // namespace

int main() {
  Burst(5, "5");
  Burst(SOMAXCONN, "SOMAXCONN");
  return 0;
}
