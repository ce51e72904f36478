// The one message loop of the program's thread: socket watches, posted messages and timers.
// On Linux all of them are behind a single epoll descriptor, so that another event loop (the
// window's) can watch it; on Windows behind a hidden message-only window, whose messages any
// message pump of the thread hands to the loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "platform/SocketTypes.h"

namespace platform {

class IoPoller;

class LingeringCloser;
class MessageLoop;

// A posted message: a number and two arguments, as a window message carries them.
struct Message {
  unsigned Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
};

// Message numbers below this one belong to the platform layer; owners of targets use
// kFirstOwnMessage and above for their own messages.
inline constexpr unsigned kFirstOwnMessage = 0x0400;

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
  void Post(unsigned msg, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);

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

// Receives the readiness of a watched socket (kIoRead, kIoWrite, kIoError, kIoHangUp bits).
class IoHandler {
 public:
  virtual void HandleIo(std::uint32_t events) = 0;

 protected:
  ~IoHandler() = default;
};

// Holds bytes that the loop writes to the kernel for it, all at once: before the loop next looks
// at its descriptors or waits, and at the end of ProcessMessages().
class StagedWriter {
 public:
  virtual void WriteStaged() = 0;

 protected:
  ~StagedWriter() = default;
};

class MessageLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using TimerId = std::uint64_t;

  MessageLoop();
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Linux: the epoll descriptor, readable whenever ProcessMessages() has something to do.
  // Windows: -1; there the loop's notices are messages of its hidden window, and whichever
  // message pump of the thread dispatches them calls ProcessMessages() (Run() is one).
  int Fd() const;

  // Handles what is ready now without blocking: descriptor events, the messages that were
  // queued, due timers; then, while messages keep coming, further rounds of them (looking at
  // the descriptors every few rounds) until kProcessBudget has passed, so that a handler that
  // keeps posting cannot hold the caller longer. Staged bytes are written before it returns;
  // Fd() stays readable while messages are left.
  void ProcessMessages();
  // What one ProcessMessages() call may spend on further rounds: short enough for a window
  // to stay responsive, long enough for a large answer's pieces to gather between the
  // toolkit's wake-ups.
  static constexpr std::chrono::microseconds kProcessBudget{2000};
  // Blocks handling messages until Quit() is called. While messages keep coming and the
  // descriptors were found quiet, it looks at them every few rounds only. On Windows it pumps
  // every window message of the thread, so that its windows live in the same loop, and a
  // WM_QUIT ends it too.
  void Run();
  void Quit();

  // Socket watches (on Linux any descriptor); the loop never owns the socket. A watch removed
  // while events are being dispatched receives none of them afterwards.
  void Watch(SocketHandle socket, std::uint32_t events, IoHandler& handler);
  void ModifyWatch(SocketHandle socket, std::uint32_t events);
  void Unwatch(SocketHandle socket);
  // Gives a watched socket's events to another handler, without a system call; events of this
  // round not yet handled go to the new handler.
  void HandOver(SocketHandle socket, IoHandler& handler);

  // One-shot timers; the callback runs on the loop's thread. Cancelling an unknown or
  // already-fired timer does nothing.
  TimerId AddTimer(std::chrono::milliseconds delay, std::function<void()> callback);
  void CancelTimer(TimerId id);

  // Number of posted messages not yet handled, and of timers not yet fired (for tests and
  // benchmarks).
  std::size_t PendingMessages() const { return posted_.size(); }
  std::size_t PendingTimers() const { return timer_deadlines_.size(); }

  // The writer's WriteStaged() is called once, at the next point where staged bytes are
  // written; Forget cancels that (a writer that goes away must).
  void AskToWrite(StagedWriter& writer);
  void ForgetWriter(StagedWriter& writer);

  // Forgets the watch of a socket that the caller closes at once: closing removes it from the
  // system's watch, so the system call of Unwatch is saved. Only for a socket that no other
  // process or descriptor shares.
  void ForgetClosing(SocketHandle socket);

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
  class RunningScope;
  // Runs posted messages while they last and keep_going() says so, with a look at the
  // descriptors after every rounds_without_poll rounds that found them quiet.
  template <typename KeepGoing>
  void RunRounds(int rounds_without_poll, KeepGoing keep_going);
  void WriteAllStaged();
  void RunDueTimers();
  void ArmTimer();
  void Wake();

  std::unique_ptr<IoPoller> poller_;
  bool wake_signalled_ = false;
  bool running_ = false;  // inside Run() or ProcessMessages(), which see posted messages
                          // without being woken
  bool quit_ = false;

  std::vector<TargetSlot> targets_;  // indexed by the low half of a target handle
  std::vector<std::uint32_t> free_slots_;
  std::deque<Posted> posted_;
  std::vector<StagedWriter*> writers_;  // asked to write their staged bytes
  Clock::time_point staged_written_{};  // when writers_ was last emptied

  TimerId next_timer_ = 1;
  std::map<std::pair<Clock::time_point, TimerId>, std::function<void()>> timers_;
  std::map<TimerId, Clock::time_point> timer_deadlines_;

  std::unique_ptr<LingeringCloser> closer_;  // created on first use
  std::unique_ptr<char[]> read_buffer_;      // created on first use
};

}  // namespace platform
