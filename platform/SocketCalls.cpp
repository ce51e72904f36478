/*
 * Linux versions of socket helpers. Each wraps one or two system calls on a descriptor, and most
 * fold failures into their result or ignore them.
 */
#include "platform/SocketCalls.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = "";
  // Any other family, or a failing inet_ntop, leaves the empty text.
  if (address.sin_family == AF_INET) inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

void SetLinger(int fd, bool on, int seconds) {
  // l_onoff starts at 1 even when lingering is turned off; a time-out of zero or less becomes 0.
  linger option{1, on && seconds > 0 ? seconds : 0};
  // Turning lingering off keeps the old time-out; setting it to 0 first leaves {0, 0}.
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
  if (on) return;
  option.l_onoff = 0;
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

void SetLingerOffForClose(int fd) {
  const linger option{0, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

bool SendQueueEmpty(int fd) {
  int queued = 0;
  // SIOCOUTQ counts the bytes still in the send queue; a failed ioctl counts as empty.
  return ioctl(fd, SIOCOUTQ, &queued) < 0 || queued == 0;
}

bool DiscardArrivedBytes(int fd) {
  // Bounded: a peer that keeps sending must not hold the thread here.
  constexpr int kMaxReads = 16;
  char scrap[16384];
  for (int i = 0; i < kMaxReads; ++i) {
    const ssize_t n = recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    // True at end of stream or on a real error; false when nothing more is waiting now.
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
  // Data still came after kMaxReads reads, so the peer may keep sending.
  return false;
}

std::string ErrorText(int error) {
  char text[256];
  return strerror_r(error, text, sizeof text);
}

}  // namespace platform
