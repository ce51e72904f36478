/*
 * Waits with epoll for readiness on watched sockets and hands each event to the handler recorded
 * for its descriptor, beside an eventfd that wakes the wait for posted messages and a timerfd for
 * the earliest timer. Watches live in a table indexed by descriptor; each event's data word
 * carries the watch's generation, so events fetched after a watch was dropped or replaced are
 * discarded. ClearWake and AcknowledgeTimer drain the two internal descriptors so they stop being
 * readable.
 */
#include "platform/IoPoller.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/MessageLoop.h"

namespace platform {

// The bits go to epoll and back to handlers unchanged, so they must equal epoll's own.
static_assert(kIoRead == EPOLLIN && kIoWrite == EPOLLOUT && kIoError == EPOLLERR &&
              kIoHangUp == EPOLLHUP);

namespace {

[[noreturn]] void ThrowSystemError(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The data word of an event: the descriptor in the low half, the watch's generation in the
// high half. The two internal descriptors have words no watch can have.
constexpr std::uint64_t kWakeWord = ~std::uint64_t{0};
constexpr std::uint64_t kTimerWord = ~std::uint64_t{1};

// For example, generation 3 on descriptor 7 gives 0x0000000300000007; a descriptor is never
// negative, so no watch word can equal either internal word.
constexpr std::uint64_t WatchWord(std::uint32_t generation, int fd) {
  return (static_cast<std::uint64_t>(generation) << 32) | static_cast<std::uint32_t>(fd);
}

}  // namespace

struct IoPoller::Impl {
  struct WatchEntry {
    IoHandler* handler = nullptr;
    std::uint32_t generation = 0;
  };

  int epoll_fd = -1;
  int wake_fd = -1;                 // eventfd: readable while posted messages wait
  int timer_fd = -1;                // timerfd: armed for the earliest timer
  std::vector<WatchEntry> watches;  // indexed by descriptor

  // Null for a negative or out-of-range descriptor and for a slot with no handler, so callers may
  // pass any handle.
  WatchEntry* Find(SocketHandle fd) {
    if (fd < 0 || static_cast<std::size_t>(fd) >= watches.size() || !watches[fd].handler) {
      return nullptr;
    }
    return &watches[fd];
  }
};

IoPoller::IoPoller(MessageLoop&) : impl_(std::make_unique<Impl>()) {
  impl_->epoll_fd = epoll_create1(EPOLL_CLOEXEC);
  if (impl_->epoll_fd < 0) ThrowSystemError("epoll_create1");
  impl_->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  impl_->timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (impl_->wake_fd < 0 || impl_->timer_fd < 0) ThrowSystemError("eventfd/timerfd_create");
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWakeWord;
  if (epoll_ctl(impl_->epoll_fd, EPOLL_CTL_ADD, impl_->wake_fd, &ev) < 0) {
    ThrowSystemError("epoll_ctl");
  }
  ev.data.u64 = kTimerWord;
  if (epoll_ctl(impl_->epoll_fd, EPOLL_CTL_ADD, impl_->timer_fd, &ev) < 0) {
    ThrowSystemError("epoll_ctl");
  }
}

IoPoller::~IoPoller() {
  close(impl_->timer_fd);
  close(impl_->wake_fd);
  close(impl_->epoll_fd);
}

int IoPoller::Fd() const {
  return impl_->epoll_fd;
}

void IoPoller::Watch(SocketHandle socket, std::uint32_t events, IoHandler& handler) {
  const int fd = static_cast<int>(socket);
  if (static_cast<std::size_t>(fd) >= impl_->watches.size()) impl_->watches.resize(fd + 1);
  Impl::WatchEntry& entry = impl_->watches[fd];
  epoll_event ev{};
  ev.events = events;
  // The word already holds the next generation, but the entry is only raised to it after epoll_ctl
  // succeeds.
  ev.data.u64 = WatchWord(entry.generation + 1, fd);
  if (epoll_ctl(impl_->epoll_fd, EPOLL_CTL_ADD, fd, &ev) < 0) ThrowSystemError("epoll_ctl(ADD)");
  // Only a watch that exists is recorded, so a failed one leaves no handler behind.
  ++entry.generation;
  entry.handler = &handler;
}

void IoPoller::ModifyWatch(SocketHandle socket, std::uint32_t events) {
  const int fd = static_cast<int>(socket);
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = WatchWord(impl_->watches[fd].generation, fd);
  if (epoll_ctl(impl_->epoll_fd, EPOLL_CTL_MOD, fd, &ev) < 0) ThrowSystemError("epoll_ctl(MOD)");
}

void IoPoller::Unwatch(SocketHandle socket) {
  Impl::WatchEntry* entry = impl_->Find(socket);
  if (!entry) return;
  entry->handler = nullptr;
  ++entry->generation;  // events of this round already fetched are ignored
  epoll_ctl(impl_->epoll_fd, EPOLL_CTL_DEL, static_cast<int>(socket), nullptr);
}

// Replaces only the handler; the generation stays, so events already fetched this round reach the
// new handler.
void IoPoller::HandOver(SocketHandle socket, IoHandler& handler) {
  if (Impl::WatchEntry* entry = impl_->Find(socket)) entry->handler = &handler;
}

// Drops the handler and invalidates pending events like Unwatch, but makes no epoll_ctl call.
void IoPoller::ForgetClosing(SocketHandle socket) {
  Impl::WatchEntry* entry = impl_->Find(socket);
  if (!entry) return;
  entry->handler = nullptr;
  ++entry->generation;
}

// Adding to the eventfd counter keeps the descriptor readable, ending any epoll_wait until
// ClearWake.
void IoPoller::Wake() {
  const std::uint64_t one = 1;
  ssize_t n;
  do {
    n = write(impl_->wake_fd, &one, sizeof one);
  } while (n < 0 && errno == EINTR);
}

// One read returns and zeroes the counter; at zero the non-blocking read fails with EAGAIN and the
// loop ends.
void IoPoller::ClearWake() {
  std::uint64_t value;
  while (read(impl_->wake_fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

void IoPoller::ArmTimer(std::chrono::nanoseconds delay) {
  itimerspec when{};
  // A negative delay leaves the value zero, which disarms the timer. For example, 1.5 s is
  // 1500000000 ns: 1 second and 500000000 nanoseconds, firing once.
  if (delay.count() >= 0) {
    const auto ns = std::max<std::int64_t>(delay.count(), 1);  // zero would disarm
    when.it_value.tv_sec = ns / 1000000000;
    when.it_value.tv_nsec = ns % 1000000000;
  }
  timerfd_settime(impl_->timer_fd, 0, &when, nullptr);
}

void IoPoller::AcknowledgeTimer() {
  std::uint64_t expirations;
  while (read(impl_->timer_fd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
  }
}

bool IoPoller::InSystemWait() const {
  return false;  // epoll_wait runs no handler
}

IoPoller::Round IoPoller::Wait(int timeout_ms) {
  constexpr int kMaxEvents = 64;
  epoll_event events[kMaxEvents];
  int n;
  // An interrupted wait restarts with the full timeout; any other failure leaves n negative and
  // the round empty.
  do {
    n = epoll_wait(impl_->epoll_fd, events, kMaxEvents, timeout_ms);
  } while (n < 0 && errno == EINTR);
  Round round;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t word = events[i].data.u64;
    if (word == kWakeWord) continue;  // posted messages: the loop sees them itself
    // A wake alone leaves found false; the timer or any watched descriptor, even one then ignored,
    // sets it.
    round.found = true;
    if (word == kTimerWord) {
      round.timer_fired = true;
      continue;
    }
    const auto fd = static_cast<std::uint32_t>(word);
    if (fd >= impl_->watches.size()) continue;
    const Impl::WatchEntry& entry = impl_->watches[fd];
    // Fails for a dropped watch and for a word from an earlier watch on a reused descriptor.
    if (!entry.handler || entry.generation != static_cast<std::uint32_t>(word >> 32)) continue;
    entry.handler->HandleIo(events[i].events);
  }
  return round;
}

}  // namespace platform
