// wifi_link HOST_TUN PEER_TUN DELAY_MS JITTER_MS MBIT_S: a slow link between two TUN devices
// that it creates, for bench/wifi.sh on kernels without a delaying queue discipline. Every IP
// packet read from one device is written to the other after it has passed a line of MBIT_S
// and then DELAY_MS +- JITTER_MS (uniform, fixed seed), never before the packet ahead of it, so
// the link never reorders. Up to 1,000 packets wait per direction; more are dropped.
// It prints "ready" once both devices exist; every line on standard input gets one line back,
// "syn PORT:COUNT ... drops N": the SYNs that went towards the host side by destination port
// and the packets dropped, since the start. It ends at the end of standard input, and the
// devices vanish with it.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;
using Nanos = std::chrono::nanoseconds;

constexpr std::size_t kQueueLimit = 1000;  // packets, as a common default queue
constexpr std::size_t kPacketMax = 65536;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// A TUN device without packet information, read and written without blocking; -1 when it
// cannot be made.
int OpenTun(const std::string& name) {
  const int fd = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::snprintf(request.ifr_name, IFNAMSIZ, "%s", name.c_str());
  if (ioctl(fd, TUNSETIFF, &request) == 0) return fd;
  close(fd);
  return -1;
}

// The destination port of an IPv4 TCP packet that opens a connection (SYN without ACK).
std::optional<std::uint16_t> SynPort(const std::vector<std::uint8_t>& packet) {
  if (packet.size() < 20 || (packet[0] >> 4) != 4 || packet[9] != IPPROTO_TCP) return {};
  const std::size_t header = (packet[0] & 0x0f) * 4u;
  if (packet.size() < header + 14) return {};
  const std::uint8_t flags = packet[header + 13];
  if ((flags & 0x02) == 0 || (flags & 0x10) != 0) return {};
  return static_cast<std::uint16_t>(packet[header + 2] << 8 | packet[header + 3]);
}

struct Packet {
  Clock::time_point due;
  std::vector<std::uint8_t> bytes;
};

// One way of the link: the line that serialises packets, then the delay.
class Direction {
 public:
  Direction(int from, int to, Micros delay, Micros jitter, double bits_per_us, unsigned seed)
      : from_(from),
        to_(to),
        delay_(delay),
        jitter_(jitter),
        bits_per_us_(bits_per_us),
        random_(seed) {}

  // Reads what waits on the device, at most a bounded batch so that the other way gets its
  // turn, and counts the SYNs among it.
  void Take(Clock::time_point now) {
    for (int i = 0; i < 64; ++i) {
      const ssize_t n = read(from_, buffer_.data(), buffer_.size());
      if (n <= 0) break;
      if (queue_.size() >= kQueueLimit) {
        ++drops_;
        continue;
      }
      const Clock::time_point start = std::max(now, line_free_);
      line_free_ = start + Nanos(static_cast<long>(n * 8 * 1000 / bits_per_us_));
      std::uniform_int_distribution<long> spread(-jitter_.count(), jitter_.count());
      const Clock::time_point due =
          std::max(line_free_ + delay_ + Micros(spread(random_)), last_due_);
      last_due_ = due;
      queue_.push_back({due, {buffer_.begin(), buffer_.begin() + n}});
      if (const auto port = SynPort(queue_.back().bytes)) ++syns_[*port];
    }
  }

  void Deliver(Clock::time_point now) {
    while (!queue_.empty() && queue_.front().due <= now) {
      const std::vector<std::uint8_t>& bytes = queue_.front().bytes;
      if (write(to_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ++drops_;
      queue_.pop_front();
    }
  }

  std::optional<Clock::time_point> NextDue() const {
    if (queue_.empty()) return {};
    return queue_.front().due;
  }
  std::uint64_t Drops() const { return drops_; }
  const std::map<std::uint16_t, std::uint64_t>& Syns() const { return syns_; }

 private:
  int from_, to_;
  Micros delay_, jitter_;
  double bits_per_us_;
  std::mt19937 random_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kPacketMax);
  std::deque<Packet> queue_;
  Clock::time_point line_free_{}, last_due_{};
  std::uint64_t drops_ = 0;
  std::map<std::uint16_t, std::uint64_t> syns_;
};

// Answers one control line: the SYNs by port and the drops so far.
void Report(const std::map<std::uint16_t, std::uint64_t>& syns, std::uint64_t drops) {
  std::string line = "syn";
  for (const auto& [port, count] : syns)
    line += " " + std::to_string(port) + ":" + std::to_string(count);
  std::printf("%s drops %llu\n", line.c_str(), static_cast<unsigned long long>(drops));
  std::fflush(stdout);
}

// Reads the control lines that have arrived; false at the end of standard input.
bool AnswerControl(const std::map<std::uint16_t, std::uint64_t>& syns, std::uint64_t drops) {
  char buffer[256];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n <= 0) return false;
  for (ssize_t i = 0; i < n; ++i)
    if (buffer[i] == '\n') Report(syns, drops);
  return true;
}

// How long to wait for the next packet due; nothing when no packet waits.
std::optional<timespec> Wait(const Direction& a, const Direction& b) {
  std::optional<Clock::time_point> next = a.NextDue();
  if (const auto other = b.NextDue(); other && (!next || *other < *next)) next = other;
  if (!next) return {};
  const long left = std::max<long>(0, Nanos(*next - Clock::now()).count());
  return timespec{left / 1000000000, left % 1000000000};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: wifi_link HOST_TUN PEER_TUN DELAY_MS JITTER_MS MBIT_S\n");
    return 2;
  }
  const Descriptor host(OpenTun(argv[1]));
  const Descriptor peer(OpenTun(argv[2]));
  if (host.Fd() < 0 || peer.Fd() < 0) {
    std::perror("wifi_link: cannot make the TUN devices");
    return 1;
  }
  const Micros delay(std::atol(argv[3]) * 1000), jitter(std::atol(argv[4]) * 1000);
  const double bits_per_us = std::atof(argv[5]);
  assert(bits_per_us > 0 && jitter < delay);
  prctl(PR_SET_TIMERSLACK, 1UL);  // wake within a microsecond of a packet's time
  // A link is not slowed by the machine's other work: ahead of ordinary processes, when allowed.
  // It sleeps between packets; at 50 Mbit/s one way it takes a sixth of a CPU, the kernel's
  // taking in of the packets it writes included.
  const sched_param priority{.sched_priority = 10};
  sched_setscheduler(0, SCHED_FIFO, &priority);
  Direction towards_host(peer.Fd(), host.Fd(), delay, jitter, bits_per_us, 1);
  Direction towards_peer(host.Fd(), peer.Fd(), delay, jitter, bits_per_us, 2);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    pollfd watched[3] = {{STDIN_FILENO, POLLIN, 0}, {host.Fd(), POLLIN, 0}, {peer.Fd(), POLLIN, 0}};
    const std::optional<timespec> wait = Wait(towards_host, towards_peer);
    if (ppoll(watched, 3, wait ? &*wait : nullptr, nullptr) < 0) continue;
    const Clock::time_point now = Clock::now();
    if (watched[0].revents != 0 &&
        !AnswerControl(towards_host.Syns(), towards_host.Drops() + towards_peer.Drops()))
      return 0;
    if (watched[1].revents & POLLIN) towards_peer.Take(now);
    if (watched[2].revents & POLLIN) towards_host.Take(now);
    towards_host.Deliver(Clock::now());
    towards_peer.Deliver(Clock::now());
  }
}
