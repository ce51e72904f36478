#include "platform/MessageLoop.h"

#include "platform/IoPoller.h"
#include "platform/LingeringCloser.h"

#include <algorithm>

namespace platform {

namespace {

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

void MessageTarget::Post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  loop_.Post(handle_, Message{msg, wparam, lparam});
}

MessageLoop::MessageLoop() : poller_(std::make_unique<IoPoller>(*this)) {}

MessageLoop::~MessageLoop() {
  closer_.reset();  // closes what still lingers while the timers it uses exist
}

int MessageLoop::Fd() const {
  return poller_->Fd();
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
  // Run() looks at the queue itself before it waits; the wake is for whoever watches Fd(), or
  // for a wait that a handler runs inside.
  if (wake_signalled_ || (running_ && !poller_->InSystemWait())) return;
  poller_->Wake();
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

void MessageLoop::Watch(SocketHandle socket, std::uint32_t events, IoHandler& handler) {
  poller_->Watch(socket, events, handler);
}

void MessageLoop::ModifyWatch(SocketHandle socket, std::uint32_t events) {
  poller_->ModifyWatch(socket, events);
}

void MessageLoop::Unwatch(SocketHandle socket) {
  poller_->Unwatch(socket);
}

void MessageLoop::HandOver(SocketHandle socket, IoHandler& handler) {
  poller_->HandOver(socket, handler);
}

void MessageLoop::ForgetClosing(SocketHandle socket) {
  poller_->ForgetClosing(socket);
}

MessageLoop::TimerId MessageLoop::AddTimer(std::chrono::milliseconds delay,
                                           std::function<void()> callback) {
  const TimerId id = next_timer_++;
  const auto deadline = Clock::now() + delay;
  const bool earliest = timers_.empty() || deadline < timers_.begin()->first.first;
  timers_.emplace(std::make_pair(deadline, id), std::move(callback));
  timer_deadlines_.emplace(id, deadline);
  if (earliest) ArmTimer();
  return id;
}

void MessageLoop::CancelTimer(TimerId id) {
  auto it = timer_deadlines_.find(id);
  if (it == timer_deadlines_.end()) return;
  timers_.erase({it->second, id});
  timer_deadlines_.erase(it);
  // A timer armed for a cancelled one only causes one empty wake-up; not worth a system call.
}

void MessageLoop::ArmTimer() {
  if (timers_.empty()) {
    poller_->ArmTimer(std::chrono::nanoseconds(-1));
    return;
  }
  const auto delay = timers_.begin()->first.first - Clock::now();
  poller_->ArmTimer(std::max(std::chrono::nanoseconds(0),
                             std::chrono::duration_cast<std::chrono::nanoseconds>(delay)));
}

void MessageLoop::RunDueTimers() {
  poller_->AcknowledgeTimer();
  // The expiry disarmed the timer: it is armed again for what is left, however the callbacks
  // end.
  struct Rearm {
    MessageLoop& loop;
    ~Rearm() { loop.ArmTimer(); }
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
    poller_->ClearWake();
    wake_signalled_ = false;
  }
}

bool MessageLoop::WaitAndProcess(int timeout_ms) {
  if (!writers_.empty() &&
      (timeout_ms != 0 || Clock::now() - staged_written_ >= kStagedWriteDelay)) {
    WriteAllStaged();
  }
  if (!posted_.empty()) timeout_ms = 0;  // a failed write has posted its notice
  const IoPoller::Round round = poller_->Wait(timeout_ms);
  DispatchPosted();
  if (round.timer_fired) RunDueTimers();
  return round.found;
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

void MessageLoop::Quit() {
  quit_ = true;
  if (poller_->InSystemWait()) poller_->Wake();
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
