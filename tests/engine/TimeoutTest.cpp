// The time-outs of a server's connections over real sockets on 127.0.0.1, with short values:
// each wait ends after its own time-out and not before, without an answer, and the server
// sweeps only while it has connections.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/HttpServer.h"
#include "tests/support/RawClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestSockets.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using Clock = platform::MessageLoop::Clock;
using testing_support::RawClient;
using testing_support::RunLoopUntil;
using testing_support::TempFolder;

constexpr auto kIdle = 1s;
constexpr auto kHead = 3s;
constexpr auto kBodyPause = 1s;
constexpr auto kBody = 4s;
constexpr auto kSend = 1s;
constexpr auto kKeptIdle = 2s;

// One client's part: pieces to send at given times after the start, and what it saw.
struct Sender {
  using Pieces_ = std::vector<std::pair<Clock::duration, std::string>>;
  Sender(std::string name, Pieces_ pieces) : Name(std::move(name)), Pieces(std::move(pieces)) {}

  std::string Name;
  Pieces_ Pieces;
  std::unique_ptr<RawClient> Client;
  std::size_t Sent = 0;
  Clock::duration EndedAfter{};
};

class TimeoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.SetAddr("127.0.0.1");
    server.SetPort("0");
    server.DocDir = root.MakeFolder("docs");
    root.WriteFile("docs/a.txt", "Hello world\n");
    server.Timeouts = {kIdle, kHead, kBodyPause, kBody, kSend, kKeptIdle};
    server.OnClientDisconnect = [this](THttpServer& sender, THttpConnection&, std::uint16_t) {
      CountsWhenLeaving.push_back(sender.ClientCount());
    };
    server.Start();
    ASSERT_TRUE(server.IsListening());
  }

  // Connects every sender at once, sends each piece when it is due, and runs the loop until the
  // server has ended every connection; each sender notes when its connection ended.
  void Run(std::vector<Sender>& senders) {
    const auto start = Clock::now();
    for (Sender& s : senders) s.Client = std::make_unique<RawClient>(server.BoundPort());
    std::size_t ended = 0;
    ASSERT_TRUE(RunLoopUntil(
        loop,
        [&] {
          const auto now = Clock::now();
          for (Sender& s : senders) {
            if (s.Client->Ended()) continue;
            while (s.Sent < s.Pieces.size() && now - start >= s.Pieces[s.Sent].first) {
              try {
                s.Client->Send(s.Pieces[s.Sent++].second);
              } catch (const std::runtime_error&) {
                // The server ended the connection meanwhile.
              }
            }
            if (s.Client->Poll()) {
              s.EndedAfter = now - start;
              ++ended;
            }
          }
          return ended == senders.size() && server.ClientCount() == 0;
        },
        10s));
  }

  platform::MessageLoop loop;
  TempFolder root;
  THttpServer server{loop};
  std::vector<int> CountsWhenLeaving;
};

TEST_F(TimeoutTest, EndsAConnectionThatWaitsTooLongForItsRequestOrHead) {
  std::vector<Sender> senders;
  senders.push_back({"silent", {}});
  senders.push_back({"part of a request line", {{0s, "GET /a.t"}}});
  senders.push_back({"a head without its end", {{0s, "GET /a.txt HTTP/1.0\r\nHost: x\r\n"}}});
  // Longer than the idle time-out, shorter than the head's.
  senders.push_back({"a slow head completed in time",
                     {{0s, "GET /a.txt HTTP/1.0\r\n"}, {800ms, "Host: x\r\n"}, {1600ms, "\r\n"}}});
  Run(senders);
  if (HasFatalFailure()) return;

  EXPECT_EQ(senders[0].Client->Received(), "");
  EXPECT_GE(senders[0].EndedAfter, kIdle);
  for (int i : {1, 2}) {
    SCOPED_TRACE(senders[i].Name);
    EXPECT_EQ(senders[i].Client->Received(), "");
    EXPECT_GE(senders[i].EndedAfter, kHead);  // timed from its first byte, not as idle
  }
  EXPECT_TRUE(senders[3].Client->Received().starts_with("HTTP/1.0 200 OK\r\n"));
  EXPECT_TRUE(senders[3].Client->Received().ends_with("\r\n\r\nHello world\n"));
  // Every departure is counted as any other: the leaving one still counts in its event.
  EXPECT_EQ(CountsWhenLeaving.size(), senders.size());
  for (int count : CountsWhenLeaving) EXPECT_GE(count, 1);
}

// After an answer a kept connection waits for its next request KeptIdle, not Idle; each request
// on it has its head timed anew.
TEST_F(TimeoutTest, EndsAKeptConnectionThatWaitsTooLongForItsNextRequest) {
  const std::string request = "GET /a.txt HTTP/1.1\r\n\r\n";
  std::vector<Sender> senders;
  senders.push_back({"answered, then silent", {{0s, request}}});
  senders.push_back({"answered twice, then silent", {{0s, request}, {1500ms, request}}});
  senders.push_back({"answered, then part of a head", {{0s, request}, {500ms, "GET /a.txt"}}});
  Run(senders);
  if (HasFatalFailure()) return;

  const auto answers = [](const Sender& s) {
    std::size_t count = 0;
    for (std::size_t at = 0;
         (at = s.Client->Received().find("Hello world\n", at)) != std::string::npos; ++at) {
      ++count;
    }
    return count;
  };
  EXPECT_EQ(answers(senders[0]), 1u);
  EXPECT_GE(senders[0].EndedAfter, kKeptIdle);
  EXPECT_EQ(answers(senders[1]), 2u);
  EXPECT_GE(senders[1].EndedAfter, 1500ms + kKeptIdle);
  EXPECT_EQ(answers(senders[2]), 1u);
  EXPECT_GE(senders[2].EndedAfter, 500ms + kHead);
}

TEST_F(TimeoutTest, EndsPostedDataThatPausesOrTakesTooLong) {
  // An application that takes every posted byte and never answers.
  server.OnPostDocument = [](THttpServer&, THttpConnection& client, THttpGetFlag& flags) {
    flags = hgAcceptData;
    client.SetLineMode(false);
  };
  server.OnPostedData = [](THttpServer&, THttpConnection& client, std::uint16_t) {
    char piece[256];
    while (client.Receive(piece, sizeof piece) > 0) {
    }
  };
  const std::string head = "POST /form HTTP/1.0\r\nContent-Length: 100\r\n\r\n";
  std::vector<Sender> senders;
  senders.push_back({"a body that stops", {{0s, head + "abc"}, {500ms, "de"}}});
  Sender trickle{"a body that never pauses long", {{0s, head}}};
  for (int i = 1; i <= 12; ++i) trickle.Pieces.push_back({i * 400ms, "x"});
  senders.push_back(std::move(trickle));
  Run(senders);
  if (HasFatalFailure()) return;

  EXPECT_EQ(senders[0].Client->Received(), "");
  EXPECT_GE(senders[0].EndedAfter, 500ms + kBodyPause);
  EXPECT_LT(senders[0].EndedAfter, kBody);
  EXPECT_EQ(senders[1].Client->Received(), "");
  EXPECT_GE(senders[1].EndedAfter, kBody);
}

TEST_F(TimeoutTest, AbortsAnAnswerThatTheClientStoppedReading) {
  root.WriteFile("docs/big.bin", std::string(16 << 20, 'b'));
  // A small receive window, and a reader that never reads.
  const platform::SocketHandle reader = testing_support::ConnectLoopback(server.BoundPort(), 4096);
  const std::string request = "GET /big.bin HTTP/1.0\r\n\r\n";
  int error = 0;
  ASSERT_EQ(platform::SendSome(reader, request.data(), request.size(), error),
            static_cast<std::ptrdiff_t>(request.size()));
  const auto start = Clock::now();
  EXPECT_TRUE(RunLoopUntil(
      loop, [&] { return CountsWhenLeaving.size() == 1; }, 10s));
  EXPECT_GE(Clock::now() - start, kSend);
  EXPECT_EQ(server.ClientCount(), 0);
  platform::CloseSocket(reader);
}

TEST_F(TimeoutTest, SweepsOnlyWhileItHasConnections) {
  EXPECT_EQ(loop.PendingTimers(), 0u);
  {
    RawClient client(server.BoundPort());
    ASSERT_TRUE(RunLoopUntil(loop, [&] { return server.ClientCount() == 1; }));
    EXPECT_EQ(loop.PendingTimers(), 1u);  // one sweep for all of them
    RawClient other(server.BoundPort());
    ASSERT_TRUE(RunLoopUntil(loop, [&] { return server.ClientCount() == 2; }));
    EXPECT_EQ(loop.PendingTimers(), 1u);
  }
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return server.ClientCount() == 0; }));
  EXPECT_EQ(loop.PendingTimers(), 0u);
}

}  // namespace
}  // namespace engine
