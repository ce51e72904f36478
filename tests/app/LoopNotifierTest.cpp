// The bridge between the platform's message loop and the toolkit's: posted work runs from the
// toolkit's loop, and an error that escapes it is reported while the loop goes on.
#include <gtest/gtest.h>

#include <QTest>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/qt/LoopNotifier.h"
#include "platform/MessageLoop.h"

namespace app {
namespace {

// Fails on its first message, counts the others.
class TFailingOnce : public platform::MessageTarget {
 public:
  using MessageTarget::MessageTarget;
  int Handled = 0;

 protected:
  void HandleMessage(const platform::Message&) override {
    if (++Handled == 1) throw std::runtime_error("handler failed");
  }
};

TEST(LoopNotifierTest, RunsPostedWorkAndReportsWhatEscapes) {
  platform::MessageLoop loop;
  std::vector<std::string> errors;
  const TLoopNotifier notifier(loop, [&](const std::string& text) { errors.push_back(text); });
  TFailingOnce target(loop);
  target.Post(platform::kFirstOwnMessage);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 5000));
  EXPECT_EQ(errors, std::vector<std::string>{"handler failed"});
  target.Post(platform::kFirstOwnMessage);
  EXPECT_TRUE(QTest::qWaitFor([&] { return target.Handled == 2; }, 5000));
  bool timerRan = false;
  loop.AddTimer(std::chrono::milliseconds(1), [&] { timerRan = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, 5000));
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace app
