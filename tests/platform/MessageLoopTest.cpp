#include "platform/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>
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
  a.PostMessage(WM_USER + 1);
  b.PostMessage(WM_USER + 2);
  a.PostMessage(WM_USER + 3);
  loop.ProcessMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"a:1025", "b:1026", "a:1027"}));
}

TEST(MessageLoop, DropsMessagesToDestroyedTargets) {
  MessageLoop loop;
  std::vector<std::string> log;
  auto gone = std::make_unique<Recorder>(loop, "gone", log);
  gone->PostMessage(WM_USER);
  gone.reset();
  // A new target may take the freed slot; the old message must not reach it.
  Recorder fresh(loop, "fresh", log);
  loop.ProcessMessages();
  EXPECT_TRUE(log.empty());
}

TEST(MessageLoop, MessagesPostedWhileHandlingWaitForTheNextRound) {
  MessageLoop loop;
  std::vector<std::string> log;
  Recorder a(loop, "a", log);
  a.OnMessage = [&](const Message& m) {
    if (m.Msg == WM_USER) a.PostMessage(WM_USER + 1);
  };
  a.PostMessage(WM_USER);
  loop.ProcessMessages();
  EXPECT_EQ(log.size(), 1u);
  loop.ProcessMessages();
  EXPECT_EQ(log.size(), 2u);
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

}  // namespace
}  // namespace platform
