// The one message loop of the program's thread: descriptor watches, posted messages and timers,
// all behind a single epoll descriptor so that another event loop (the window's) can watch it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace platform {

class LingeringCloser;
class MessageLoop;

// A posted message: a number and two arguments, as a window message carries them.
struct Message {
  unsigned Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
};

// Message numbers below this one belong to the platform layer; owners of targets use
// WM_USER and above for their own messages.
inline constexpr unsigned WM_USER = 0x0400;

// An object that can receive posted messages, as a window receives them. A message whose
// target has been destroyed before it was handled is dropped.
class MessageTarget {
 public:
  explicit MessageTarget(MessageLoop& loop);
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  MessageLoop& Loop() const { return loop_; }

  // Queues a message to this object; it is handled after everything posted before it.
  void PostMessage(unsigned msg, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);

 protected:
  friend class MessageLoop;
  // The window procedure: handles one posted message.
  virtual void HandleMessage(const Message& msg) = 0;
  // What the loop calls for each message; a class that must catch what escapes the window
  // procedures of its derived classes wraps HandleMessage here.
  virtual void DeliverMessage(const Message& msg) { HandleMessage(msg); }

 private:
  MessageLoop& loop_;
  std::uint64_t handle_;
};

// Receives the readiness of a watched descriptor (EPOLLIN, EPOLLOUT, EPOLLHUP, EPOLLERR bits).
class IoHandler {
 public:
  virtual void HandleIo(std::uint32_t events) = 0;

 protected:
  ~IoHandler() = default;
};

class MessageLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using TimerId = std::uint64_t;

  MessageLoop();
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // The epoll descriptor: readable whenever ProcessMessages() has something to do.
  int Fd() const { return epoll_fd_; }

  // Handles what is ready now without blocking: descriptor events, then the messages that were
  // queued when the call began (later ones wait for the next call, so a handler that keeps
  // posting cannot starve the rest), then due timers.
  void ProcessMessages();
  // Blocks handling messages until Quit() is called. While messages keep coming and the
  // descriptors were found quiet, it looks at them every few rounds only.
  void Run();
  void Quit() { quit_ = true; }

  // Descriptor watches; the loop never owns the descriptor. A watch removed while events are
  // being dispatched receives none of them afterwards.
  void Watch(int fd, std::uint32_t events, IoHandler& handler);
  void ModifyWatch(int fd, std::uint32_t events);
  void Unwatch(int fd);

  // One-shot timers; the callback runs on the loop's thread. Cancelling an unknown or
  // already-fired timer does nothing.
  TimerId AddTimer(std::chrono::milliseconds delay, std::function<void()> callback);
  void CancelTimer(TimerId id);

  // Number of posted messages not yet handled, and of timers not yet fired (for tests and
  // benchmarks).
  std::size_t PendingMessages() const { return posted_.size(); }
  std::size_t PendingTimers() const { return timer_deadlines_.size(); }

  // Forgets the watch of a descriptor that the caller closes at once: closing removes it from
  // the epoll set, so the system call of Unwatch is saved. Only for a descriptor that no other
  // process or descriptor shares.
  void ForgetClosing(int fd);

  // Keeps closed sockets whose data is still on its way; lives exactly as long as the loop.
  LingeringCloser& Closer();

  // Room for one read from the network, shared by every socket of the loop: what is read is
  // taken out of it at once, so that a connection keeps only the bytes it has not received.
  std::span<char> ReadBuffer();

 private:
  friend class MessageTarget;
  struct Posted {
    std::uint64_t target;
    Message msg;
  };
  struct WatchEntry {
    IoHandler* handler = nullptr;
    std::uint32_t generation = 0;
  };
  struct TargetSlot {
    MessageTarget* target = nullptr;
    std::uint32_t generation = 0;
  };

  std::uint64_t Register(MessageTarget* target);
  void Unregister(std::uint64_t handle);
  void Post(std::uint64_t target, const Message& msg);
  // One round: descriptor events, posted messages, due timers. True when a descriptor or a
  // timer was ready.
  bool WaitAndProcess(int timeout_ms);
  void DispatchPosted();
  void RunDueTimers();
  void ArmTimerFd();
  void Wake();

  int epoll_fd_ = -1;
  int wake_fd_ = -1;   // eventfd: readable while posted messages wait
  int timer_fd_ = -1;  // timerfd: armed for the earliest timer
  bool wake_signalled_ = false;
  bool running_ = false;  // inside Run(), which sees posted messages without the eventfd
  bool quit_ = false;

  std::vector<WatchEntry> watches_;  // indexed by descriptor
  std::vector<TargetSlot> targets_;  // indexed by the low half of a target handle
  std::vector<std::uint32_t> free_slots_;
  std::deque<Posted> posted_;

  TimerId next_timer_ = 1;
  std::map<std::pair<Clock::time_point, TimerId>, std::function<void()>> timers_;
  std::map<TimerId, Clock::time_point> timer_deadlines_;

  std::unique_ptr<LingeringCloser> closer_;  // created on first use
  std::unique_ptr<char[]> read_buffer_;      // created on first use
};

}  // namespace platform
