#include "platform/MessageLoop.h"

#include "platform/LingeringCloser.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

[[noreturn]] void ThrowSystemError(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

constexpr std::size_t kReadBufferSize = 65536;
// After a look at the descriptors that found nothing ready, Run() handles this many rounds of
// posted messages before it looks again: a chain of messages (one piece of a large answer per
// data-sent event) then costs no system call per round, and a descriptor that becomes ready
// meanwhile waits a few short rounds at most.
constexpr int kRoundsWithoutPoll = 16;
// While messages keep coming, staged bytes wait at most about this long for a look at the
// descriptors to write them; a connection whose staging area fills writes it at once, and
// everything staged is written before the loop waits.
constexpr std::chrono::microseconds kStagedWriteDelay{500};

constexpr std::uint64_t MakeHandle(std::uint32_t generation, std::uint32_t index) {
  return (static_cast<std::uint64_t>(generation) << 32) | index;
}
constexpr std::uint32_t HandleIndex(std::uint64_t handle) {
  return static_cast<std::uint32_t>(handle);
}
constexpr std::uint32_t HandleGeneration(std::uint64_t handle) {
  return static_cast<std::uint32_t>(handle >> 32);
}

}  // namespace

MessageTarget::MessageTarget(MessageLoop& loop) : loop_(loop), handle_(loop.Register(this)) {}

MessageTarget::~MessageTarget() {
  loop_.Unregister(handle_);
}

void MessageTarget::PostMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  loop_.Post(handle_, Message{msg, wparam, lparam});
}

MessageLoop::MessageLoop() {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd_ < 0) ThrowSystemError("epoll_create1");
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  timer_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (wake_fd_ < 0 || timer_fd_ < 0) ThrowSystemError("eventfd/timerfd_create");
  // The two internal descriptors are told apart from watches by their data words.
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = ~std::uint64_t{0};
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev) < 0) ThrowSystemError("epoll_ctl");
  ev.data.u64 = ~std::uint64_t{1};
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, timer_fd_, &ev) < 0) ThrowSystemError("epoll_ctl");
}

MessageLoop::~MessageLoop() {
  closer_.reset();  // closes what still lingers while the timers it uses exist
  close(timer_fd_);
  close(wake_fd_);
  close(epoll_fd_);
}

std::uint64_t MessageLoop::Register(MessageTarget* target) {
  std::uint32_t index;
  if (!free_slots_.empty()) {
    index = free_slots_.back();
    free_slots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(targets_.size());
    targets_.push_back({});
  }
  TargetSlot& slot = targets_[index];
  slot.target = target;
  return MakeHandle(slot.generation, index);
}

void MessageLoop::Unregister(std::uint64_t handle) {
  TargetSlot& slot = targets_[HandleIndex(handle)];
  slot.target = nullptr;
  ++slot.generation;  // messages still queued for the old handle no longer match
  free_slots_.push_back(HandleIndex(handle));
}

void MessageLoop::Post(std::uint64_t target, const Message& msg) {
  posted_.push_back({target, msg});
  Wake();
}

void MessageLoop::Wake() {
  // Run() looks at the queue itself before it waits; the eventfd is for whoever watches Fd().
  if (wake_signalled_ || running_) return;
  const std::uint64_t one = 1;
  ssize_t n;
  do {
    n = write(wake_fd_, &one, sizeof one);
  } while (n < 0 && errno == EINTR);
  wake_signalled_ = true;
}

void MessageLoop::AskToWrite(StagedWriter& writer) {
  writers_.push_back(&writer);
}

void MessageLoop::ForgetWriter(StagedWriter& writer) {
  std::erase(writers_, &writer);
}

void MessageLoop::WriteAllStaged() {
  if (writers_.empty()) return;
  staged_written_ = Clock::now();
  while (!writers_.empty()) {
    StagedWriter* writer = writers_.back();
    writers_.pop_back();
    writer->WriteStaged();
  }
}

void MessageLoop::Watch(int fd, std::uint32_t events, IoHandler& handler) {
  if (static_cast<std::size_t>(fd) >= watches_.size()) watches_.resize(fd + 1);
  WatchEntry& entry = watches_[fd];
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = MakeHandle(entry.generation + 1, static_cast<std::uint32_t>(fd));
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) < 0) ThrowSystemError("epoll_ctl(ADD)");
  // Only a watch that exists is recorded, so a failed one leaves no handler behind.
  ++entry.generation;
  entry.handler = &handler;
}

void MessageLoop::ModifyWatch(int fd, std::uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = MakeHandle(watches_[fd].generation, static_cast<std::uint32_t>(fd));
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &ev) < 0) ThrowSystemError("epoll_ctl(MOD)");
}

void MessageLoop::Unwatch(int fd) {
  if (static_cast<std::size_t>(fd) >= watches_.size() || !watches_[fd].handler) return;
  watches_[fd].handler = nullptr;
  ++watches_[fd].generation;  // events of this round already fetched are ignored
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
}

void MessageLoop::HandOver(int fd, IoHandler& handler) {
  watches_[fd].handler = &handler;
}

void MessageLoop::ForgetClosing(int fd) {
  if (static_cast<std::size_t>(fd) >= watches_.size() || !watches_[fd].handler) return;
  watches_[fd].handler = nullptr;
  ++watches_[fd].generation;
}

MessageLoop::TimerId MessageLoop::AddTimer(std::chrono::milliseconds delay,
                                           std::function<void()> callback) {
  const TimerId id = next_timer_++;
  const auto deadline = Clock::now() + delay;
  const bool earliest = timers_.empty() || deadline < timers_.begin()->first.first;
  timers_.emplace(std::make_pair(deadline, id), std::move(callback));
  timer_deadlines_.emplace(id, deadline);
  if (earliest) ArmTimerFd();
  return id;
}

void MessageLoop::CancelTimer(TimerId id) {
  auto it = timer_deadlines_.find(id);
  if (it == timer_deadlines_.end()) return;
  timers_.erase({it->second, id});
  timer_deadlines_.erase(it);
  // A timerfd armed for a cancelled timer only causes one empty wake-up; not worth a syscall.
}

void MessageLoop::ArmTimerFd() {
  itimerspec when{};
  if (!timers_.empty()) {
    auto delay = timers_.begin()->first.first - Clock::now();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
    if (ns < 1) ns = 1;  // zero would disarm
    when.it_value.tv_sec = ns / 1000000000;
    when.it_value.tv_nsec = ns % 1000000000;
  }
  timerfd_settime(timer_fd_, 0, &when, nullptr);
}

void MessageLoop::RunDueTimers() {
  std::uint64_t expirations;
  while (read(timer_fd_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
  }
  // The expiry disarmed the timer descriptor: it is armed again for what is left, however the
  // callbacks end.
  struct Rearm {
    MessageLoop& loop;
    ~Rearm() { loop.ArmTimerFd(); }
  } rearm{*this};
  const auto now = Clock::now();
  // Only timers due now run; one added by a callback waits for a later round. Each is taken
  // out only when its turn comes, so that an earlier callback can still cancel it.
  std::vector<TimerId> due;
  for (auto it = timers_.begin(); it != timers_.end() && it->first.first <= now; ++it) {
    due.push_back(it->first.second);
  }
  for (const TimerId id : due) {
    const auto deadline = timer_deadlines_.find(id);
    if (deadline == timer_deadlines_.end()) continue;  // cancelled meanwhile
    auto node = timers_.extract({deadline->second, id});
    timer_deadlines_.erase(deadline);
    node.mapped()();
  }
}

void MessageLoop::DispatchPosted() {
  // Messages posted while these are handled wait for the next round.
  std::size_t count = posted_.size();
  while (count-- > 0 && !posted_.empty()) {
    Posted p = posted_.front();
    posted_.pop_front();
    const std::uint32_t index = HandleIndex(p.target);
    if (index >= targets_.size()) continue;
    const TargetSlot& slot = targets_[index];
    if (!slot.target || slot.generation != HandleGeneration(p.target)) continue;
    slot.target->DeliverMessage(p.msg);
  }
  if (posted_.empty() && wake_signalled_) {
    std::uint64_t value;
    while (read(wake_fd_, &value, sizeof value) < 0 && errno == EINTR) {
    }
    wake_signalled_ = false;
  }
}

bool MessageLoop::WaitAndProcess(int timeout_ms) {
  if (!writers_.empty() &&
      (timeout_ms != 0 || Clock::now() - staged_written_ >= kStagedWriteDelay)) {
    WriteAllStaged();
  }
  if (!posted_.empty()) timeout_ms = 0;  // a failed write has posted its notice
  constexpr int kMaxEvents = 64;
  epoll_event events[kMaxEvents];
  int n;
  do {
    n = epoll_wait(epoll_fd_, events, kMaxEvents, timeout_ms);
  } while (n < 0 && errno == EINTR);
  bool timers_due = false;
  bool found = false;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t data = events[i].data.u64;
    if (data == ~std::uint64_t{0}) continue;  // posted messages: handled below
    found = true;
    if (data == ~std::uint64_t{1}) {
      timers_due = true;
      continue;
    }
    const std::uint32_t fd = HandleIndex(data);
    if (fd >= watches_.size()) continue;
    WatchEntry& entry = watches_[fd];
    if (!entry.handler || entry.generation != HandleGeneration(data)) continue;
    entry.handler->HandleIo(events[i].events);
  }
  DispatchPosted();
  if (timers_due) RunDueTimers();
  return found;
}

// Marks the loop as running for a scope: posted messages are seen without the eventfd, which
// is made readable on leaving when work is left for a later ProcessMessages().
class MessageLoop::RunningScope {
 public:
  explicit RunningScope(MessageLoop& loop) : loop_(loop), was_running_(loop.running_) {
    loop_.running_ = true;
  }
  ~RunningScope() {
    loop_.running_ = was_running_;
    if (!loop_.posted_.empty() || !loop_.writers_.empty()) loop_.Wake();
  }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  MessageLoop& loop_;
  bool was_running_;
};

template <typename KeepGoing>
void MessageLoop::RunRounds(int rounds_without_poll, KeepGoing keep_going) {
  while (!posted_.empty() && keep_going()) {
    if (rounds_without_poll > 0) {
      --rounds_without_poll;
      DispatchPosted();
    } else if (!WaitAndProcess(0)) {
      rounds_without_poll = kRoundsWithoutPoll;
    }
  }
}

void MessageLoop::ProcessMessages() {
  const auto deadline = Clock::now() + kProcessBudget;
  const RunningScope running(*this);
  const bool found = WaitAndProcess(0);
  RunRounds(found ? 0 : kRoundsWithoutPoll, [deadline] { return Clock::now() < deadline; });
  WriteAllStaged();
}

LingeringCloser& MessageLoop::Closer() {
  if (!closer_) closer_ = std::make_unique<LingeringCloser>(*this);
  return *closer_;
}

std::span<char> MessageLoop::ReadBuffer() {
  if (!read_buffer_) read_buffer_ = std::make_unique_for_overwrite<char[]>(kReadBufferSize);
  return {read_buffer_.get(), kReadBufferSize};
}

void MessageLoop::Run() {
  quit_ = false;
  const RunningScope running(*this);
  while (!quit_) {
    if (posted_.empty()) {
      WaitAndProcess(-1);
    } else {
      RunRounds(0, [this] { return !quit_; });
    }
  }
}

}  // namespace platform
