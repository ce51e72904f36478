#include "platform/MessageLoop.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

class Recorder : public MessageTarget {
 public:
  Recorder(MessageLoop& loop, std::string name, std::vector<std::string>& log)
      : MessageTarget(loop), name_(std::move(name)), log_(log) {}
  std::function<void(const Message&)> OnMessage;

 protected:
  void HandleMessage(const Message& msg) override {
    log_.push_back(name_ + ":" + std::to_string(msg.Msg));
    if (OnMessage) OnMessage(msg);
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(MessageLoop, HandlesMessagesInPostedOrder) {
  MessageLoop loop;
  std::vector<std::string> log;
  Recorder a(loop, "a", log), b(loop, "b", log);
  a.Post(kFirstOwnMessage + 1);
  b.Post(kFirstOwnMessage + 2);
  a.Post(kFirstOwnMessage + 3);
  loop.ProcessMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"a:1025", "b:1026", "a:1027"}));
}

TEST(MessageLoop, DropsMessagesToDestroyedTargets) {
  MessageLoop loop;
  std::vector<std::string> log;
  auto gone = std::make_unique<Recorder>(loop, "gone", log);
  gone->Post(kFirstOwnMessage);
  gone.reset();
  // A new target may take the freed slot; the old message must not reach it.
  Recorder fresh(loop, "fresh", log);
  loop.ProcessMessages();
  EXPECT_TRUE(log.empty());
}

TEST(MessageLoop, MessagesPostedWhileHandlingComeAfterThoseAlreadyQueued) {
  MessageLoop loop;
  std::vector<std::string> log;
  Recorder a(loop, "a", log), b(loop, "b", log);
  a.OnMessage = [&](const Message& m) {
    if (m.Msg == kFirstOwnMessage) a.Post(kFirstOwnMessage + 1);
  };
  a.Post(kFirstOwnMessage);
  b.Post(kFirstOwnMessage);
  loop.ProcessMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"a:1024", "b:1024", "a:1025"}));
}

TEST(MessageLoop, ProcessMessagesEndsWhileAChainOfMessagesGoesOn) {
  MessageLoop loop;
  std::vector<std::string> log;
  Recorder chain(loop, "chain", log);
  chain.OnMessage = [&](const Message&) { chain.Post(kFirstOwnMessage); };
  chain.Post(kFirstOwnMessage);
  loop.ProcessMessages();  // returns although every message posts the next
  EXPECT_GT(log.size(), 1u);
  // What is left waits for the next call, and Fd() says so.
  pollfd waiting{loop.Fd(), POLLIN, 0};
  EXPECT_EQ(poll(&waiting, 1, 0), 1);
  const std::size_t first_call = log.size();
  loop.ProcessMessages();
  EXPECT_GT(log.size(), first_call);
}

TEST(MessageLoop, RunsTimersAndQuits) {
  MessageLoop loop;
  std::vector<int> fired;
  loop.AddTimer(std::chrono::milliseconds(20), [&] {
    fired.push_back(2);
    loop.Quit();
  });
  loop.AddTimer(std::chrono::milliseconds(1), [&] { fired.push_back(1); });
  auto cancelled = loop.AddTimer(std::chrono::milliseconds(5), [&] { fired.push_back(3); });
  loop.CancelTimer(cancelled);
  loop.Run();
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

// Timers due in the same round: an earlier callback may cancel a later one, or add one, and a
// callback that throws leaves the rest to fire later.
TEST(MessageLoop, RunsOnlyTheTimersOfARoundThatAreStillWanted) {
  MessageLoop loop;
  std::vector<int> fired;
  MessageLoop::TimerId second = 0;
  loop.AddTimer(std::chrono::milliseconds(1), [&] {
    fired.push_back(1);
    loop.CancelTimer(second);
    loop.AddTimer(std::chrono::milliseconds(0), [&] { fired.push_back(4); });
  });
  second = loop.AddTimer(std::chrono::milliseconds(2), [&] { fired.push_back(2); });
  loop.AddTimer(std::chrono::milliseconds(3), [&] {
    fired.push_back(3);
    throw std::runtime_error("from a timer");
  });
  loop.AddTimer(std::chrono::milliseconds(4), [&] { fired.push_back(5); });
  usleep(10000);  // every timer is due in the first round
  EXPECT_THROW(loop.ProcessMessages(), std::runtime_error);
  EXPECT_EQ(fired, (std::vector<int>{1, 3}));
  for (int round = 0; round < 100 && fired.size() < 4; ++round) {
    pollfd ready{loop.Fd(), POLLIN, 0};
    poll(&ready, 1, 10);
    loop.ProcessMessages();
  }
  EXPECT_EQ(fired, (std::vector<int>{1, 3, 5, 4}));  // by deadline
  EXPECT_EQ(loop.PendingTimers(), 0u);
}

// Calls its function when its descriptor is ready.
class ReadyHandler : public IoHandler {
 public:
  explicit ReadyHandler(std::function<void()> onReady) : on_ready_(std::move(onReady)) {}
  void HandleIo(std::uint32_t) override { on_ready_(); }

 private:
  std::function<void()> on_ready_;
};

TEST(MessageLoop, RunSeesADescriptorWhileMessagesKeepComing) {
  MessageLoop loop;
  std::vector<std::string> log;
  Recorder chain(loop, "chain", log);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::size_t rounds_when_ready = 0;
  ReadyHandler ready([&] {
    rounds_when_ready = log.size();
    loop.Quit();
  });
  loop.Watch(fds[0], EPOLLIN, ready);
  // Every message posts the next, so that messages never run out; the descriptor becomes
  // ready after the loop has found it quiet.
  chain.OnMessage = [&](const Message&) {
    if (log.size() == 3) {
      ASSERT_EQ(write(fds[1], "x", 1), 1);
    }
    if (log.size() > 1000) loop.Quit();
    chain.Post(kFirstOwnMessage);
  };
  chain.Post(kFirstOwnMessage);
  loop.Run();
  EXPECT_GT(rounds_when_ready, 3u);
  EXPECT_LT(rounds_when_ready, 40u);  // a few rounds late at most
  // The chain goes on in ProcessMessages after Run() has ended: Fd() tells that it waits.
  pollfd waiting{loop.Fd(), POLLIN, 0};
  EXPECT_EQ(poll(&waiting, 1, 0), 1);
  loop.Unwatch(fds[0]);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace platform
