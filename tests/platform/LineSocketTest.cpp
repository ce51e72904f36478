/*
 * Exercises TCustomLineSocket over a real loopback connection: a PlainListener accepts, TakeOver
 * hands the accepted descriptor to the socket, and a Peer plays the other end while RunLoopUntil
 * and RunIdleRounds drive the MessageLoop. The tests cover line splitting with custom line ends
 * and limits, switching modes while bytes are still buffered, data-sent notices that are posted
 * rather than raised inside Send, the send queue and the staging area under a slow reader,
 * graceful ends versus Abort, and how exceptions thrown by handlers are contained.
 */
#include "platform/LineSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SocketTestSupport.h"
#include "platform/LingeringCloser.h"
#include "platform/SocketCalls.h"

namespace platform {
namespace {

using namespace platform::testing;

// A message number counted from kFirstOwnMessage, which OwnMessageSocket handles itself instead of
// passing to the base class.
constexpr unsigned WM_OWN = kFirstOwnMessage + 40;

// A socket with a window procedure of its own, as an application's connection has.
class OwnMessageSocket : public TCustomLineSocket {
 public:
  using TCustomLineSocket::TCustomLineSocket;
  std::function<void()> OnOwnMessage;
  void PostOwn() { Post(WM_OWN); }

 protected:
  // Every other message goes to the base handler, so the socket's network work still runs. Only
  // WM_OWN reaches OnOwnMessage, which lets a test act from a later turn of the loop instead of
  // from inside an event.
  void HandleMessage(const Message& msg) override {
    if (msg.Msg != WM_OWN) return TCustomLineSocket::HandleMessage(msg);
    if (OnOwnMessage) OnOwnMessage();
  }
};

// Each test has one loop and one listener, and at most one peer at a time; Attach replaces the
// peer, so tests that loop over cases reconnect for each case.
class LineSocketTest : public ::testing::Test {
 protected:
  // Attaches sock to a new connection whose other end is peer. Bytes sent first are in the
  // kernel, in one piece, before the socket reads anything.
  void Attach(TCustomLineSocket& sock, std::string_view sent_first = {}) {
    // The peer connects before Accept so that the listener has a pending connection to hand over,
    // and bytes sent before TakeOver are already waiting in the kernel.
    peer = std::make_unique<Peer>(listener.Port());
    if (!sent_first.empty()) peer->Send(sent_first);
    // Release hands ownership of the accepted descriptor to sock.
    sock.TakeOver(listener.Accept().Release());
  }

  // Runs the loop until the peer has read want bytes (or the stream ended).
  bool PeerReads(std::size_t want) {
    return RunLoopUntil(loop, [&] {
      peer->ReadAvailable();
      return peer->Received().size() >= want || peer->Ended();
    });
  }
  // Makes sock send a Pattern of total bytes, one BufSize() piece per data-sent event; sent
  // counts what it has handed over.
  static void SendPatternPieceByPiece(TCustomLineSocket& sock, std::size_t total,
                                      std::size_t& sent) {
    // Each notice sends one piece, capped by BufSize and by what remains. SendStr returns the
    // count it accepted, which moves sent forward so that the next piece continues the Pattern at
    // that offset. When sent reaches total, piece is 0, nothing more is sent, and the chain of
    // notices stops.
    sock.OnDataSent = [total, &sent](TCustomLineSocket& s, std::uint16_t) {
      const std::size_t piece = std::min<std::size_t>(s.BufSize(), total - sent);
      if (piece > 0) sent += static_cast<std::size_t>(s.SendStr(Pattern(piece, sent)));
    };
  }
  bool PeerSeesEnd() {
    return RunLoopUntil(loop, [&] {
      peer->ReadAvailable();
      return peer->Ended();
    });
  }

  // Sends until the kernel takes no more, so that bytes stay in the queue; returns the count.
  static std::size_t FillSendQueue(TCustomLineSocket& sock) {
    std::size_t total = 0;
    // Keeps offering 64 KiB until SendStr leaves bytes in the socket's own buffer, that is, until
    // the kernel took less than it was offered. Each call continues the Pattern from total, so the
    // peer's bytes can be checked against Pattern(total).
    while (sock.BufferedByteCount() == 0) {
      total += static_cast<std::size_t>(sock.SendStr(Pattern(65536, total)));
    }
    return total;
  }

  MessageLoop loop;
  PlainListener listener;
  // Replaced by each Attach, or set directly by tests that create the peer with a second argument.
  std::unique_ptr<Peer> peer;
};

TEST_F(LineSocketTest, LineModeRaisesOneEventPerLineWithItsLineEnd) {
  struct Case {
    std::string line_end;
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
  };
  // With "\n" as the line end, the CR stays inside each line. With "\r\n", a lone "\n" does not
  // end a line. A line end split across pieces ("\r" then "\n", or "<E" then "ND>") still closes
  // exactly one line.
  const Case cases[] = {
      {"\n", {"GET / HTTP/1.0\r\nHost: a\r\n\r\n"}, {"GET / HTTP/1.0\r\n", "Host: a\r\n", "\r\n"}},
      {"\n", {"par", "tial\nrest", "\n"}, {"partial\n", "rest\n"}},
      {"\r\n", {"a\nb\r", "\nc\r\n"}, {"a\nb\r\n", "c\r\n"}},
      {"<END>", {"one<E", "ND>two<", "END>"}, {"one<END>", "two<END>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces.front());
    TCustomLineSocket sock(loop);
    sock.SetLineMode(true);
    sock.LineEnd = c.line_end;
    std::vector<std::string> lines;
    sock.OnDataAvailable = [&](TCustomLineSocket& s, std::uint16_t) {
      lines.push_back(s.ReceiveStr());
    };
    Attach(sock);
    for (const std::string& piece : c.pieces) {
      peer->Send(piece);
      // A few idle rounds after each piece make the socket see the pieces as separate arrivals, so
      // lines split across arrivals are really tested.
      RunIdleRounds(loop, 3);
    }
    ASSERT_TRUE(RunLoopUntil(loop, [&] { return lines.size() >= c.lines.size(); }));
    // Waiting for the expected count and then running idle rounds lets any extra, unwanted event
    // show up before the comparison.
    RunIdleRounds(loop);
    EXPECT_EQ(lines, c.lines);
  }
}

// The socket writes what it gathered in large pieces: the kernel must not hold a small rest
// back until the peer acknowledges the rest, which a peer that keeps the connection delays.
TEST_F(LineSocketTest, AnAttachedSocketSendsWithoutDelay) {
  TCustomLineSocket sock(loop);
  Attach(sock);
  EXPECT_TRUE(SendsWithoutDelay(sock.HSocket()));
}

TEST_F(LineSocketTest, PeerCloseDeliversAPartialLineBeforeTheSessionCloses) {
  TCustomLineSocket sock(loop);
  sock.SetLineMode(true);
  sock.LineEnd = "\n";
  std::vector<std::string> events;
  sock.OnDataAvailable = [&](TCustomLineSocket& s, std::uint16_t) {
    events.push_back("line:" + s.ReceiveStr());
  };
  sock.OnSessionClosed = [&](TCustomLineSocket& s, std::uint16_t error) {
    events.push_back("closed:" + std::to_string(error) + ":" + std::to_string(s.State()));
  };
  // Shutting down the peer's write side after "one\ntwo" leaves "two" without a line end. The
  // expected order is both lines, the unfinished "two" delivered as it is, and then the close with
  // error 0 and state wsClosed.
  Attach(sock, "one\ntwo");
  peer->ShutdownWrite();
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return events.size() >= 3; }));
  RunIdleRounds(loop);
  EXPECT_EQ(events, (std::vector<std::string>{"line:one\n", "line:two",
                                              "closed:0:" + std::to_string(wsClosed)}));
  EXPECT_TRUE(PeerSeesEnd());
}

TEST_F(LineSocketTest, LineLimitDropsTheBeginningOfAnOverlongLine) {
  struct Case {
    int limit;
    std::string input;
    std::vector<std::string> lines;
  };
  // Worked example: with limit 10, "0123456789ABCDEF\n" loses its first 11 bytes, "0123456789A",
  // and leaves "BCDEF\n". With the default limit, 70000 x's lose 65537 and 4463 remain. 65536 x's
  // plus the newline pass whole. 210000 x's lose 65537 three times.
  const std::string x(70000, 'x');
  const Case cases[] = {
      // The first LineLimit + 1 bytes of an unfinished line go; the rest is a line of its own.
      {10, "short\n0123456789ABCDEF\nnext\n", {"short\n", "BCDEF\n", "next\n"}},
      {10, "0123456789\n", {"0123456789\n"}},
      {TCustomLineSocket::kDefaultLineLimit, x + "\n", {std::string(70000 - 65537, 'x') + "\n"}},
      {TCustomLineSocket::kDefaultLineLimit,
       x.substr(0, 65536) + "\nok\n",
       {x.substr(0, 65536) + "\n", "ok\n"}},
      {TCustomLineSocket::kDefaultLineLimit,
       x + x + x + "\n",
       {std::string(210000 - 3 * 65537, 'x') + "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.size());
    TCustomLineSocket sock(loop);
    sock.SetLineMode(true);
    sock.LineEnd = "\n";
    sock.LineLimit = c.limit;
    std::vector<std::string> lines;
    sock.OnDataAvailable = [&](TCustomLineSocket& s, std::uint16_t) {
      lines.push_back(s.ReceiveStr());
    };
    Attach(sock);
    std::string_view rest = c.input;
    ASSERT_TRUE(RunLoopUntil(loop, [&] {
      // TrySend returns how many bytes the peer's kernel took. Sending inside the condition keeps
      // the peer writing while the socket reads, because 210000 bytes need not fit in the kernel
      // at once.
      rest.remove_prefix(peer->TrySend(rest));
      return rest.empty() && lines.size() >= c.lines.size();
    }));
    RunIdleRounds(loop);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(LineSocketTest, ModeSwitchRedeliversBufferedBytesFromANoticeAheadOfNewerData) {
  struct Case {
    const char* name;
    bool switch_inside_event;  // else from a message of the socket's own, later
    std::string sent_after_switch;
  };
  const Case cases[] = {
      {"switch inside the event, nothing more arrives", true, ""},
      {"switch from a later message, newer bytes arrive meanwhile", false, "BODY2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnMessageSocket sock(loop);
    sock.SetLineMode(true);
    sock.LineEnd = "\n";
    std::vector<std::string> events;
    int depth = 0;
    sock.OnDataAvailable = [&](TCustomLineSocket& s, std::uint16_t) {
      // The depth count proves OnDataAvailable is never re-entered, even when SetLineMode(false)
      // is called from inside it.
      EXPECT_EQ(++depth, 1) << "raised from inside another event";
      const std::string bytes = s.ReceiveStr();
      events.push_back((s.LineMode() ? "line:" : "data:") + bytes);
      if (bytes == "POST\n") {
        // Switching inside the handler and switching from a later posted message must both
        // redeliver the buffered "BODY1" as raw data, ahead of "BODY2" when that is sent after the
        // switch.
        if (c.switch_inside_event) {
          s.SetLineMode(false);
          events.push_back("switched");
        } else {
          sock.PostOwn();
        }
      }
      --depth;
    };
    sock.OnOwnMessage = [&] {
      sock.SetLineMode(false);
      events.push_back("switched");
    };
    // All three parts arrive together, so "BODY1" is already buffered by the line-mode socket when
    // the switch happens.
    Attach(sock, "HEAD\nPOST\nBODY1");
    ASSERT_TRUE(RunLoopUntil(loop, [&] { return events.size() >= 3; }));
    if (!c.sent_after_switch.empty()) peer->Send(c.sent_after_switch);
    std::string body;
    ASSERT_TRUE(RunLoopUntil(loop, [&] {
      body.clear();
      for (const std::string& e : events) {
        if (e.starts_with("data:")) body += e.substr(5);
      }
      // 5 is the length of "BODY1". The body may come in several data events, so the condition
      // joins them each time it runs.
      return body.size() >= 5 + c.sent_after_switch.size();
    }));
    EXPECT_EQ(body, "BODY1" + c.sent_after_switch);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
              (std::vector<std::string>{"line:HEAD\n", "line:POST\n", "switched"}));
    EXPECT_TRUE(events[3].starts_with("data:BODY1"));
  }
}

TEST_F(LineSocketTest, LineModeOffRaisesAgainWhileUnreadBytesArePending) {
  TCustomLineSocket sock(loop);
  std::vector<std::string> chunks;
  sock.OnDataAvailable = [&](TCustomLineSocket& s, std::uint16_t) {
    char two[2];
    const int n = s.Receive(two, sizeof two);
    // Reading only two bytes per event, the socket raises the event again while unread bytes
    // remain, so "abcdefg" gives four events, the last holding one byte.
    chunks.emplace_back(two, static_cast<std::size_t>(std::max(n, 0)));
  };
  Attach(sock, "abcdefg");
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return chunks.size() >= 4; }));
  RunIdleRounds(loop);
  EXPECT_EQ(chunks, (std::vector<std::string>{"ab", "cd", "ef", "g"}));
}

TEST_F(LineSocketTest, AnOwnerThatTakesNothingIsNotAskedAgainUntilItReceives) {
  TCustomLineSocket sock(loop);
  sock.SetLineMode(true);
  sock.LineEnd = "\n";
  int events = 0;
  sock.OnDataAvailable = [&](TCustomLineSocket&, std::uint16_t) { ++events; };
  Attach(sock, "a\nb\n");
  // With two lines buffered, a handler that reads nothing gets one event and no repeats. Reading a
  // line outside the event is what leads to the next event.
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return events == 1; }));
  RunIdleRounds(loop, 50);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(sock.ReceiveStr(), "a\n");
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return events == 2; }));
  EXPECT_EQ(sock.ReceiveStr(), "b\n");
  RunIdleRounds(loop);
  EXPECT_EQ(events, 2);
}

TEST_F(LineSocketTest, DataSentComesFromALaterMessageNeverFromInsideSend) {
  TCustomLineSocket sock(loop);
  Attach(sock);
  bool in_send = false;
  bool raised_inside_send = false;
  int sent_events = 0;
  sock.OnDataSent = [&](TCustomLineSocket& s, std::uint16_t) {
    // Records whether the notice ever ran while SendStr was still on the stack.
    raised_inside_send = raised_inside_send || in_send;
    // By the time the notice runs, nothing waits in the socket's buffer.
    EXPECT_EQ(s.BufferedByteCount(), 0u);
    ++sent_events;
  };
  auto send = [&](std::string_view text) {
    in_send = true;
    const int result = sock.SendStr(text);
    in_send = false;
    return result;
  };

  // SendStr returns the accepted count, 5, and no notice has run yet: it arrives only on a later
  // turn of the loop.
  EXPECT_EQ(send("hello"), 5);
  EXPECT_EQ(sent_events, 0);
  ASSERT_TRUE(PeerReads(5));
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return sent_events == 1; }));

  // Queued without a send attempt; a send of zero bytes starts writing it.
  sock.PutStringInSendBuffer("queued");
  EXPECT_EQ(sock.BufferedByteCount(), 6u);
  RunIdleRounds(loop);
  peer->ReadAvailable();
  EXPECT_EQ(peer->Received(), "hello");
  // Sending zero bytes returns 0 and starts writing the six queued bytes, which then reach the
  // peer after "hello".
  EXPECT_EQ(send(""), 0);
  ASSERT_TRUE(PeerReads(11));
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return sent_events == 2; }));
  EXPECT_EQ(peer->Received(), "helloqueued");
  EXPECT_FALSE(raised_inside_send);

  sock.Close();
  // After Close, and on a socket that was never attached, SendStr returns -1; Close also empties
  // the buffer.
  EXPECT_EQ(send("late"), -1);
  EXPECT_EQ(sock.BufferedByteCount(), 0u);
  TCustomLineSocket never_attached(loop);
  EXPECT_EQ(never_attached.SendStr("x"), -1);
}

TEST_F(LineSocketTest, DataSentDrivesALargeTransferPieceByPiece) {
  constexpr std::size_t kTotal = 8 << 20;
  TCustomLineSocket sock(loop);
  Attach(sock);
  std::size_t sent = 0;
  SendPatternPieceByPiece(sock, kTotal, sent);
  // The empty send starts the chain: the notice that follows makes the handler send the first
  // piece, and each later notice sends the next, until all 8 MiB have gone.
  sock.Send(nullptr, 0);
  ASSERT_TRUE(PeerReads(kTotal));
  EXPECT_EQ(peer->Received().size(), kTotal);
  EXPECT_TRUE(peer->Received() == Pattern(kTotal));
}

TEST_F(LineSocketTest, AReaderThatStopsHoldsUpAPieceByPieceSenderWithBoundedBytes) {
  constexpr std::size_t kTotal = 4 << 20;
  TCustomLineSocket sock(loop);
  peer = std::make_unique<Peer>(listener.Port(), 4096);
  sock.TakeOver(listener.Accept().Release());
  std::size_t sent = 0;
  SendPatternPieceByPiece(sock, kTotal, sent);
  sock.Send(nullptr, 0);
  // Bytes waiting in the socket's buffer show that the kernel is full. Recording sent at that
  // moment lets the idle rounds show that no new piece is asked for.
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return sock.BufferedByteCount() > 0; }));
  const std::size_t sent_when_full = sent;
  RunIdleRounds(loop);
  // No further piece is asked for while the reader sleeps, and what waits is one staging
  // area and one piece at most.
  EXPECT_EQ(sent, sent_when_full);
  EXPECT_LE(sock.BufferedByteCount(), TCustomLineSocket::kStageSize + sock.BufSize());
  // Once the peer reads, the rest of the 4 MiB must arrive intact and in order.
  ASSERT_TRUE(PeerReads(kTotal));
  EXPECT_TRUE(peer->Received() == Pattern(kTotal));
}

// What time-outs of a stalled answer go by: when the kernel last took bytes of what waits.
TEST_F(LineSocketTest, NotesWhenTheKernelLastTookBytesOfWhatWaits) {
  TCustomLineSocket sock(loop);
  peer = std::make_unique<Peer>(listener.Port(), 4096);
  sock.TakeOver(listener.Accept().Release());
  // Nothing waits before anything is sent.
  EXPECT_FALSE(sock.WaitsForRoom());
  const auto before = MessageLoop::Clock::now();
  std::size_t total = FillSendQueue(sock);
  ASSERT_TRUE(sock.WaitsForRoom());
  const auto began = sock.SendProgressTime();
  EXPECT_GE(began, before);  // bytes beginning to wait start the count
  // Far more than the kernel takes in one go waits, so that every write leaves some behind.
  total += static_cast<std::size_t>(sock.SendStr(Pattern(8 << 20, total)));
  RunIdleRounds(loop);
  EXPECT_EQ(sock.SendProgressTime(), began);  // the reader sleeps: no progress
  // The peer's reading frees room, so the kernel takes more bytes and the time moves past began
  // while more still waits.
  ASSERT_TRUE(RunLoopUntil(loop, [&] {
    peer->ReadAvailable();
    return sock.SendProgressTime() > began;
  }));
  EXPECT_TRUE(sock.WaitsForRoom());
  ASSERT_TRUE(PeerReads(total));
  // Once the peer has read everything, nothing waits any more.
  EXPECT_FALSE(sock.WaitsForRoom());
}

TEST_F(LineSocketTest, EveryGracefulEndWritesWhatIsStagedAndAnAbortDiscardsIt) {
  using End = std::function<void(std::unique_ptr<TCustomLineSocket>&)>;
  const struct Case {
    const char* name;
    End end;
    bool delivered;
  } cases[] = {
      {"close", [](auto& s) { s->Close(); }, true},
      {"delayed close", [](auto& s) { s->CloseDelayed(); }, true},
      {"shutdown", [](auto& s) { s->ShutDown(1); }, true},
      {"destroyed", [](auto& s) { s.reset(); }, true},
      {"abort", [](auto& s) { s->Abort(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sock = std::make_unique<TCustomLineSocket>(loop);
    Attach(*sock);
    // BufferedByteCount is 0 after SendStr, yet Abort is expected to deliver nothing. So the six
    // bytes sit in a staging area that the count leaves out, and every graceful end, destruction
    // included, must write them first.
    ASSERT_EQ(sock->SendStr("staged"), 6);
    EXPECT_EQ(sock->BufferedByteCount(), 0u);  // handed to the network, as far as it can tell
    c.end(sock);
    ASSERT_TRUE(PeerSeesEnd());
    EXPECT_EQ(peer->Received(), c.delivered ? "staged" : "");
  }
}

// Bytes the loop was asked to write that come to wait for room instead: the socket is no
// longer the loop's to write, and once destroyed the loop never calls it.
TEST_F(LineSocketTest, StagedBytesThatComeToWaitForRoomLeaveTheLoopNothingToWrite) {
  auto sock = std::make_unique<TCustomLineSocket>(loop);
  peer = std::make_unique<Peer>(listener.Port(), 4096);
  sock->TakeOver(listener.Accept().Release());
  ASSERT_EQ(sock->SendStr("staged"), 6);
  FillSendQueue(*sock);
  ASSERT_TRUE(sock->WaitsForRoom());
  // The socket is destroyed while bytes wait for room. The idle rounds then check that the loop
  // does not call the freed socket, and the peer still gets "staged" first and then the end.
  sock.reset();
  RunIdleRounds(loop);
  ASSERT_TRUE(PeerSeesEnd());
  EXPECT_TRUE(peer->Received().starts_with("staged"));
}

TEST_F(LineSocketTest, ShutDownWaitsForTheQueueAndThenEndsTheStream) {
  TCustomLineSocket sock(loop);
  Attach(sock);
  const std::size_t total = FillSendQueue(sock);
  // ShutDown(1) ends sending only: later SendStr returns -1, all queued bytes are written before
  // the end with error 0, and the socket stays connected for reading.
  sock.ShutDown(1);
  EXPECT_EQ(sock.SendStr("after"), -1);
  ASSERT_TRUE(PeerSeesEnd());
  EXPECT_EQ(peer->EndError(), 0);
  EXPECT_EQ(peer->Received().size(), total);
  EXPECT_TRUE(peer->Received() == Pattern(total));
  EXPECT_EQ(sock.State(), wsConnected);  // receiving goes on
  peer->Send("still\n");
  std::string got;
  sock.OnDataAvailable = [&](TCustomLineSocket& s, std::uint16_t) { got += s.ReceiveStr(); };
  EXPECT_TRUE(RunLoopUntil(loop, [&] { return got == "still\n"; }));
}

TEST_F(LineSocketTest, ShutDownWritesBytesThatWereOnlyQueued) {
  TCustomLineSocket sock(loop);
  Attach(sock);
  sock.PutStringInSendBuffer("queued, never sent");
  // Bytes only put in the queue, never offered to the kernel, still go out before the shutdown
  // ends the stream.
  sock.ShutDown(1);
  ASSERT_TRUE(PeerSeesEnd());
  EXPECT_EQ(peer->EndError(), 0);
  EXPECT_EQ(peer->Received(), "queued, never sent");
}

TEST_F(LineSocketTest, DelayedCloseTakesEffectAfterTheCurrentEventAndQueuedMessages) {
  OwnMessageSocket sock(loop);
  sock.SetLineMode(true);
  sock.LineEnd = "\n";
  std::vector<std::string> events;
  sock.OnDataAvailable = [&](TCustomLineSocket& s, std::uint16_t) {
    // Inside the event, the handler posts its own message, asks for a delayed close and then
    // sends. The socket is still connected both in this event and in the own message queued before
    // the close, and "bye\n" still reaches the peer.
    s.ReceiveStr();
    sock.PostOwn();
    s.CloseDelayed();
    events.push_back("event, connected " + std::to_string(s.State() == wsConnected));
    s.SendStr("bye\n");
  };
  sock.OnOwnMessage = [&] {
    events.push_back("own, connected " + std::to_string(sock.State() == wsConnected));
  };
  sock.OnSessionClosed = [&](TCustomLineSocket&, std::uint16_t) { events.push_back("closed"); };
  Attach(sock, "x\n");
  ASSERT_TRUE(PeerSeesEnd());
  EXPECT_EQ(peer->Received(), "bye\n");
  // The explicit Close after the peer has seen the end must not add a second "closed" to events.
  sock.Close();
  RunIdleRounds(loop);
  EXPECT_EQ(events, (std::vector<std::string>{"event, connected 1", "own, connected 1", "closed"}));
}

TEST_F(LineSocketTest, AbortDiscardsTheQueueAndClosesAtOnceEvenWithLingerOn) {
  TCustomLineSocket sock(loop);
  // Linger on with a 30-second timeout would let a close wait for the queue. Abort must instead
  // drop the queue at once and leave nothing to the loop's Closer.
  sock.LingerOnOff = wsLingerOn;
  sock.LingerTimeout = 30;
  std::vector<std::uint16_t> closed;
  sock.OnSessionClosed = [&](TCustomLineSocket&, std::uint16_t error) { closed.push_back(error); };
  Attach(sock);
  FillSendQueue(sock);
  sock.Abort();
  EXPECT_EQ(sock.State(), wsClosed);
  EXPECT_EQ(sock.BufferedByteCount(), 0u);
  EXPECT_EQ(sock.SendStr("x"), -1);
  EXPECT_EQ(loop.Closer().Count(), 0u);  // nothing left lingering
  // A second Abort and a Close after it raise no further OnSessionClosed, so closed holds exactly
  // one kErrorConnectionAborted.
  sock.Abort();
  sock.Close();
  EXPECT_EQ(closed,
            (std::vector<std::uint16_t>{static_cast<std::uint16_t>(kErrorConnectionAborted)}));
  EXPECT_TRUE(PeerSeesEnd());
}

TEST_F(LineSocketTest, APeerThatOnlyShutsDownSendingStillGetsTheWholeAnswer) {
  constexpr std::size_t kAnswer = 2 << 20;
  TCustomLineSocket sock(loop);
  sock.SetLineMode(true);
  sock.LineEnd = "\n";
  std::size_t sent = 0;
  bool closed = false;
  sock.OnDataAvailable = [&](TCustomLineSocket& s, std::uint16_t) {
    if (s.ReceiveStr() == "request\n") s.Send(nullptr, 0);
  };
  SendPatternPieceByPiece(sock, kAnswer, sent);
  sock.OnSessionClosed = [&](TCustomLineSocket&, std::uint16_t) {
    EXPECT_EQ(sent, kAnswer);
    closed = true;
  };
  Attach(sock, "request\n");
  // The peer shuts its write side right after the request. The socket must not treat that end as a
  // reason to stop sending: the 2 MiB answer arrives whole, and OnSessionClosed runs only after
  // the last piece was handed over.
  peer->ShutdownWrite();
  ASSERT_TRUE(PeerSeesEnd());
  EXPECT_EQ(peer->EndError(), 0);
  EXPECT_TRUE(peer->Received() == Pattern(kAnswer));
  EXPECT_TRUE(closed);
}

TEST_F(LineSocketTest, ClosingReadsArrivedBytesFirstSoThePeerGetsTheAnswerNotAReset) {
  TCustomLineSocket sock(loop);
  int events = 0;
  // Takes nothing, so the peer's later bytes stay unread in the kernel.
  sock.OnDataAvailable = [&](TCustomLineSocket&, std::uint16_t) { ++events; };
  Attach(sock, "request");
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return events == 1; }));
  // The handler reads nothing, so "request" and these 20000 bytes stay unread. Closing with unread
  // input would make the kernel send a reset, so the test expects Close to read them away first
  // and the peer to see an orderly end with error 0.
  peer->Send(std::string(20000, 'b'));
  const std::size_t total = FillSendQueue(sock);
  sock.Close();
  ASSERT_TRUE(PeerSeesEnd());
  EXPECT_EQ(peer->EndError(), 0) << std::strerror(peer->EndError());
  EXPECT_GT(peer->Received().size(), 0u);
  EXPECT_LE(peer->Received().size(), total);
  // The peer may get less than total, but what it gets must be an unbroken prefix of the Pattern.
  EXPECT_TRUE(peer->Received() == Pattern(peer->Received().size()));
}

TEST_F(LineSocketTest, ExceptionWhileProcessingNetworkBytesOnlyEndsThatProcessing) {
  TCustomLineSocket sock(loop);
  sock.SetLineMode(true);
  sock.LineEnd = "\n";
  std::vector<std::string> lines;
  bool closed = false;
  sock.OnDataAvailable = [&](TCustomLineSocket& s, std::uint16_t) {
    lines.push_back(s.ReceiveStr());
    // Throwing after taking "boom\n" ends only that processing: "ok\n" and a later "again\n" still
    // arrive, and the connection stays up.
    if (lines.back() == "boom\n") throw std::runtime_error("handler failed");
  };
  sock.OnSessionClosed = [&](TCustomLineSocket&, std::uint16_t) { closed = true; };
  Attach(sock, "boom\nok\n");
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return lines.size() == 2; }));
  peer->Send("again\n");
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return lines.size() == 3; }));
  EXPECT_EQ(lines, (std::vector<std::string>{"boom\n", "ok\n", "again\n"}));
  EXPECT_EQ(sock.State(), wsConnected);
  EXPECT_FALSE(closed);

  // A handler that throws before taking anything is not asked again and again.
  int attempts = 0;
  sock.OnDataAvailable = [&](TCustomLineSocket&, std::uint16_t) {
    ++attempts;
    throw std::runtime_error("handler failed early");
  };
  peer->Send("never taken\n");
  // A handler that throws before taking anything gets one attempt only, and no message is left
  // pending to retry it.
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return attempts == 1; }));
  RunIdleRounds(loop, 50);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(loop.PendingMessages(), 0u);
  EXPECT_EQ(sock.State(), wsConnected);
}

TEST_F(LineSocketTest, ExceptionWhileHandlingAnyOtherMessageAbortsTheConnection) {
  enum Trigger { kOwnMessage, kRedeliveryAfterModeSwitch, kDataSent };
  // Each trigger makes a handler other than the first delivery of network bytes throw: the own
  // message, the redelivery that follows switching off line mode (which throws because LineMode is
  // now false), and the data-sent notice after SendStr. Each is expected to abort with one
  // kErrorConnectionAborted and to end the peer's stream.
  for (const Trigger trigger : {kOwnMessage, kRedeliveryAfterModeSwitch, kDataSent}) {
    SCOPED_TRACE(trigger);
    OwnMessageSocket sock(loop);
    sock.SetLineMode(true);
    sock.LineEnd = "\n";
    std::vector<std::uint16_t> closed;
    sock.OnSessionClosed = [&](TCustomLineSocket&, std::uint16_t error) {
      closed.push_back(error);
    };
    sock.OnDataAvailable = [&](TCustomLineSocket& s, std::uint16_t) {
      if (!s.LineMode()) throw std::runtime_error("redelivered bytes");
      s.ReceiveStr();
      if (trigger == kOwnMessage) sock.PostOwn();
      if (trigger == kRedeliveryAfterModeSwitch) s.SetLineMode(false);
      if (trigger == kDataSent) s.SendStr("answer");
    };
    sock.OnOwnMessage = [] { throw std::runtime_error("own message"); };
    sock.OnDataSent = [](TCustomLineSocket&, std::uint16_t) {
      throw std::runtime_error("data sent");
    };
    Attach(sock, "line\nrest");
    ASSERT_TRUE(RunLoopUntil(loop, [&] { return !closed.empty(); }));
    RunIdleRounds(loop);
    EXPECT_EQ(closed,
              (std::vector<std::uint16_t>{static_cast<std::uint16_t>(kErrorConnectionAborted)}));
    EXPECT_TRUE(PeerSeesEnd());
  }
}

TEST_F(LineSocketTest, MessagesToADestroyedSocketAreDropped) {
  auto sock = std::make_unique<TCustomLineSocket>(loop);
  int events = 0;
  sock->OnDataSent = [&](TCustomLineSocket&, std::uint16_t) { ++events; };
  sock->OnSessionClosed = [&](TCustomLineSocket&, std::uint16_t) { ++events; };
  Attach(*sock);
  sock->SendStr("x");  // posts the data-sent notice
  sock->CloseDelayed();
  // SendStr posts the data-sent notice and CloseDelayed posts the close, so two messages are
  // pending. Destroying the socket must drop both, so that neither handler runs.
  EXPECT_EQ(loop.PendingMessages(), 2u);
  sock.reset();
  RunIdleRounds(loop);
  EXPECT_EQ(loop.PendingMessages(), 0u);
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(PeerSeesEnd());
}

}  // namespace
}  // namespace platform
