#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SocketTestSupport.h"
#include "platform/LingeringCloser.h"
#include "platform/ListenSocket.h"
#include "tests/support/TestSockets.h"

namespace platform {
namespace {

using namespace platform::testing;

// A server whose clients linger on close: "big" fills the kernel with an answer (as much as
// the network takes at once) and closes; "small" answers one line and closes.
class LingeringServer {
 public:
  LingeringServer(MessageLoop& loop, int linger_seconds) : listener_(loop) {
    listener_.Port = "0";
    listener_.Addr = "127.0.0.1";
    listener_.OnClientCreate = [linger_seconds](TListenSocket&, TClientSocket& client) {
      client.LingerOnOff = wsLingerOn;
      client.LingerTimeout = linger_seconds;
    };
    listener_.OnClientConnect = [this](TListenSocket&, TClientSocket& client, std::uint16_t) {
      client.SetLineMode(true);
      client.LineEnd = "\n";
      client.OnDataAvailable = [this](TCustomLineSocket& s, std::uint16_t) { Answer(s); };
    };
    listener_.Listen();
  }
  int Port() const { return listener_.BoundPort(); }
  // Bytes of the last big answer that went into the kernel before the close.
  std::size_t BigAnswerSize() const { return big_answer_size_; }

 private:
  void Answer(TCustomLineSocket& s) {
    const std::string line = s.ReceiveStr();
    if (line == "small\n") {
      s.SendStr("small answer\n");
    } else if (line == "big\n") {
      std::size_t total = 0;
      while (s.BufferedByteCount() == 0) {
        total += static_cast<std::size_t>(s.SendStr(Pattern(s.BufSize(), total)));
      }
      big_answer_size_ = total - s.BufferedByteCount();
    }
    s.Close();
  }

  TListenSocket listener_;
  std::size_t big_answer_size_ = 0;
};

bool PeerSeesEnd(MessageLoop& loop, Peer& peer) {
  return RunLoopUntil(loop, [&] {
    peer.ReadAvailable();
    return peer.Ended();
  });
}

TEST(LingeringClose, ASlowReaderDoesNotHoldUpAnotherClient) {
  MessageLoop loop;
  LingeringServer server(loop, 30);
  Peer slow(server.Port(), 4096);
  slow.Send("big\n");
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return server.BigAnswerSize() > 0; }));
  // The close has returned while the slow reader's data is still on its way.
  EXPECT_EQ(loop.Closer().Count(), 1u);

  Peer quick(server.Port());
  quick.Send("small\n");
  ASSERT_TRUE(PeerSeesEnd(loop, quick));
  EXPECT_EQ(quick.Received(), "small answer\n");
  EXPECT_EQ(quick.EndError(), 0);
  EXPECT_GE(loop.Closer().Count(), 1u);  // the slow reader still lingers

  // Once the slow reader reads, it gets the whole answer and the descriptor is closed.
  ASSERT_TRUE(PeerSeesEnd(loop, slow));
  EXPECT_EQ(slow.EndError(), 0);
  EXPECT_EQ(slow.Received().size(), server.BigAnswerSize());
  EXPECT_TRUE(slow.Received() == Pattern(server.BigAnswerSize()));
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return loop.Closer().Count() == 0; }));
  RunIdleRounds(loop, 3);
  EXPECT_EQ(loop.PendingTimers(), 0u);  // nothing lingers, so no timer runs
}

TEST(LingeringClose, TheTimeOutClosesADescriptorWhoseReaderNeverReads) {
  MessageLoop loop;
  LingeringServer server(loop, 1);
  Peer slow(server.Port(), 4096);
  slow.Send("big\n");
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return server.BigAnswerSize() > 0; }));
  EXPECT_EQ(loop.Closer().Count(), 1u);
  EXPECT_TRUE(RunLoopUntil(loop, [&] { return loop.Closer().Count() == 0; }));
  RunIdleRounds(loop, 3);
  EXPECT_EQ(loop.PendingTimers(), 0u);
}

TEST(LingeringClose, DestroyingTheLoopClosesWhatStillLingers) {
  auto loop = std::make_unique<MessageLoop>();
  auto server = std::make_unique<LingeringServer>(*loop, 30);
  Peer slow(server->Port(), 4096);
  slow.Send("big\n");
  ASSERT_TRUE(RunLoopUntil(*loop, [&] { return server->BigAnswerSize() > 0; }));
  ASSERT_EQ(loop->Closer().Count(), 1u);
  server.reset();
  loop.reset();
  // The peer reads everything that was sent and then the end: the descriptor was closed.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!slow.Ended() && std::chrono::steady_clock::now() < deadline) {
    testing_support::WaitReadable(slow.Fd(), 100);
    slow.ReadAvailable();
  }
  EXPECT_TRUE(slow.Ended());
}

}  // namespace
}  // namespace platform
