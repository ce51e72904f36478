/*
 * Wraps POSIX IPv4 TCP calls behind SocketHandle, which here is the file descriptor itself.
 * Sockets it opens or accepts are non-blocking and close-on-exec. Receives and sends retry on
 * EINTR and report errno through an out parameter, keeping would-block apart from real errors, and
 * accept failures are sorted into AcceptFailure kinds. The rest set or read socket options, give
 * addresses as dotted text, and check or drain a socket before it is closed.
 */
#include "platform/SocketCalls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

int Fd(SocketHandle socket) {
  return static_cast<int>(socket);
}

std::string AddressText(const sockaddr_in& address) {
  // Stays empty for any family other than AF_INET, so callers then get an empty string.
  char text[INET_ADDRSTRLEN] = "";
  if (address.sin_family == AF_INET) inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

}  // namespace

const int kErrorConnectionAborted = ECONNABORTED;

std::optional<std::uint32_t> ParseIPv4(const std::string& text) {
  in_addr address{};
  // 1 is inet_pton's only success value; s_addr stays in network byte order, the form
  // OpenListeningSocket stores unchanged.
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return address.s_addr;
}

SocketHandle OpenListeningSocket(std::uint32_t address, std::uint16_t port, int& error) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = address;
  where.sin_port = htons(port);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return kNoSocket;
  }
  const int on = 1;
  // SOMAXCONN rather than a small backlog: a burst of clients would otherwise overflow the
  // accept queue and wait a second or more for their connection to be retried.
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) < 0 ||
      listen(fd, SOMAXCONN) < 0) {
    // errno is taken before close, which could overwrite it.
    error = errno;
    close(fd);
    return kNoSocket;
  }
  return fd;
}

int BoundPortOf(SocketHandle socket) {
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  // Port 0 reports failure; after binding to port 0, this gives the port the kernel chose.
  if (getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&bound), &len) < 0) return 0;
  return ntohs(bound.sin_port);
}

SocketHandle AcceptConnection(SocketHandle listener, std::string& peer, AcceptFailure& failure) {
  sockaddr_in address{};
  socklen_t len = sizeof address;
  const int fd = accept4(Fd(listener), reinterpret_cast<sockaddr*>(&address), &len,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) {
    peer = AddressText(address);
    return fd;
  }
  switch (errno) {
    case EINTR:
    case ECONNABORTED:  // the peer gave up before we took it
    case EPROTO:
    case EPERM:  // refused by a firewall rule
      failure = AcceptFailure::kTryAgain;
      break;
    case EAGAIN:
      failure = AcceptFailure::kNothingWaiting;
      break;
    case EMFILE:
    case ENFILE:
      failure = AcceptFailure::kOutOfHandles;
      break;
    default:
      failure = AcceptFailure::kOutOfResources;
      break;
  }
  return kNoSocket;
}

SocketHandle OpenSpareHandle() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  return fd < 0 ? kNoSocket : fd;
}

void PrepareConnected(SocketHandle socket) {
  const int fd = Fd(socket);
  // Gives the socket the same non-blocking, close-on-exec state that accept4 gives accepted
  // sockets.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

std::string PeerAddressText(SocketHandle socket) {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  if (getpeername(Fd(socket), reinterpret_cast<sockaddr*>(&peer), &len) != 0) return {};
  return AddressText(peer);
}

int PendingError(SocketHandle socket) {
  int error = 0;
  socklen_t len = sizeof error;
  // SO_ERROR also clears the pending error; the result stays 0 if getsockopt itself fails.
  getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &error, &len);
  return error;
}

std::ptrdiff_t ReceiveSome(SocketHandle socket, char* buffer, std::size_t len, int& error) {
  ssize_t n;
  do {
    n = recv(Fd(socket), buffer, len, 0);
  } while (n < 0 && errno == EINTR);
  // Would-block gives -1 with error 0, and end of stream gives 0, so callers tell the cases apart
  // by both values.
  error = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK ? errno : 0;
  return n;
}

std::ptrdiff_t SendSome(SocketHandle socket, const char* data, std::size_t len, int& error) {
  ssize_t n;
  do {
    n = send(Fd(socket), data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  error = 0;
  if (n >= 0) return n;
  // Unlike ReceiveSome, would-block is reported as 0 bytes sent, not -1; MSG_NOSIGNAL turns a
  // closed peer into EPIPE instead of SIGPIPE.
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  error = errno;
  return -1;
}

void ShutdownSocket(SocketHandle socket, TShutdownHow how) {
  shutdown(Fd(socket), how);
}

void CloseSocket(SocketHandle socket) {
  close(Fd(socket));
}

void SetLinger(SocketHandle socket, bool on, int seconds) {
  // on with 5 seconds gives {1, 5}; on with 0 or fewer seconds gives {1, 0}, which makes close
  // reset the connection.
  linger option{1, on && seconds > 0 ? seconds : 0};
  // Turning lingering off keeps the old time-out; setting it to 0 first leaves {0, 0}.
  setsockopt(Fd(socket), SOL_SOCKET, SO_LINGER, &option, sizeof option);
  if (on) return;
  option.l_onoff = 0;
  setsockopt(Fd(socket), SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

void SetNoDelay(SocketHandle socket) {
  const int on = 1;
  setsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool SendsWithoutDelay(SocketHandle socket) {
  int on = 0;
  socklen_t len = sizeof on;
  return getsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0 && on != 0;
}

void SetLingerOffForClose(SocketHandle socket) {
  const linger option{0, 0};
  setsockopt(Fd(socket), SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

bool SentDataSettled(SocketHandle socket) {
  int queued = 0;
  // SIOCOUTQ counts the bytes still in the send queue; a failed ioctl counts as settled.
  return ioctl(Fd(socket), SIOCOUTQ, &queued) < 0 || queued == 0;
}

bool DiscardArrivedBytes(SocketHandle socket) {
  // Bounded: a peer that keeps sending must not hold the thread here.
  constexpr int kMaxReads = 16;
  char scrap[16384];
  for (int i = 0; i < kMaxReads; ++i) {
    const ssize_t n = recv(Fd(socket), scrap, sizeof scrap, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    // True at end of stream or on a real error, false when nothing more has arrived yet; after
    // kMaxReads full reads it is false as well.
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
  return false;
}

std::string ErrorText(int error) {
  char text[256];
  // The GNU strerror_r returns the message pointer, which may point to a static string instead of
  // text, so its return value is what gets copied.
  return strerror_r(error, text, sizeof text);
}

}  // namespace platform
