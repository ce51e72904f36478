// bare_sender PORT PIECE SIZE: the least a server can do for one large answer. Each connection
// on 127.0.0.1:PORT gets a minimal HTTP/1.0 head and SIZE bytes from memory in send() calls of
// PIECE bytes, then a close; no file, no parsing, no loop. The benchmark's measure of what a
// piece size allows on this machine.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bare_sender PORT PIECE SIZE\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::size_t piece = std::strtoull(argv[2], nullptr, 10);
  const std::size_t size = std::strtoull(argv[3], nullptr, 10);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
      listen(listener, 64) != 0) {
    std::perror("bare_sender");
    return 1;
  }
  const std::vector<char> data(std::max<std::size_t>(piece, 1), 'x');
  const std::string head =
      "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
      "Content-Length: " +
      std::to_string(size) + "\r\n\r\n";
  for (;;) {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    char request[4096];
    if (recv(fd, request, sizeof request, 0) > 0 &&
        send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0) {
      for (std::size_t left = size; left > 0;) {
        const ssize_t n = send(fd, data.data(), std::min(piece, left), MSG_NOSIGNAL);
        if (n <= 0) break;
        left -= static_cast<std::size_t>(n);
      }
    }
    close(fd);
  }
}
