#include "platform/ListenSocket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SocketTestSupport.h"

namespace platform {
namespace {

using namespace platform::testing;

// A client class of the owner's choice, which tells when it is freed.
class RecordingClient : public TClientSocket {
 public:
  RecordingClient(MessageLoop& loop, std::vector<std::string>& log, int number)
      : TClientSocket(loop), log_(log), number_(number) {}
  // Writes to the fixture's log, so "freed" entries appear in exactly the order the listener
  // destroys its clients.
  ~RecordingClient() override { log_.push_back("freed " + std::to_string(number_)); }
  int Number() const { return number_; }

 private:
  std::vector<std::string>& log_;
  int number_;
};

class ListenSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener = std::make_unique<TListenSocket>(loop);
    listener->Port = "0";
    listener->Addr = "127.0.0.1";
    // The listener calls this factory once per accepted connection it keeps, and ++created numbers
    // the clients 1, 2, 3 in that order; a connection refused beyond MaxClients never reaches it,
    // so created stays 1 in that test.
    listener->ClientClass = [this](MessageLoop& l) {
      return std::make_unique<RecordingClient>(l, log, ++created);
    };
    listener->Listen();
    // An ASSERT in SetUp stops the test before its body runs, and the message shows why Listen
    // failed.
    ASSERT_EQ(listener->State(), wsListening) << listener->LastListenError();
  }

  // A reference dynamic_cast throws std::bad_cast on a mismatch; every client here comes from the
  // fixture's factory, so the cast holds.
  static int NumberOf(TClientSocket& client) {
    return dynamic_cast<RecordingClient&>(client).Number();
  }

  // Connects a peer and runs the loop until the listener has raised OnClientConnect for it.
  Peer& Connect() {
    // Only a rise above the count taken here counts as this peer's connection; without a handler
    // that raises connected, the wait fails.
    const int before = connected;
    // Peers are held by unique_ptr, so the reference returned below stays valid when the vector
    // grows.
    peers.push_back(std::make_unique<Peer>(listener->BoundPort()));
    EXPECT_TRUE(RunLoopUntil(loop, [&] { return connected > before; }));
    return *peers.back();
  }

  bool PeerSeesEnd(Peer& peer) {
    // The peer is read on every round because its end only shows once the loop has let the server
    // side act and the peer has drained what was sent.
    return RunLoopUntil(loop, [&] {
      peer.ReadAvailable();
      return peer.Ended();
    });
  }

  std::vector<std::string> log;  // outlives the clients, which write to it when freed
  int created = 0;
  int connected = 0;
  // Declared before listener, so the listener, which holds the loop, is destroyed first; peers go
  // before both.
  MessageLoop loop;
  std::unique_ptr<TListenSocket> listener;
  std::vector<std::unique_ptr<Peer>> peers;
};

// Both listeners ask for port 0, so the system gives each its own port; the single state event
// shows the port is already bound when OnChangeState runs ("port 1" is the bool true).
TEST_F(ListenSocketTest, ListenOnAFreePortRaisesTheStateChangeBeforeReturning) {
  TListenSocket second(loop);
  second.Port = "0";
  std::vector<std::string> events;
  second.OnChangeState = [&](TListenSocket& s, TSocketState old_state, TSocketState new_state) {
    events.push_back(std::to_string(old_state) + "->" + std::to_string(new_state) + " port " +
                     std::to_string(s.BoundPort() > 0));
  };
  second.Listen();
  EXPECT_EQ(events, (std::vector<std::string>{std::to_string(wsClosed) + "->" +
                                              std::to_string(wsListening) + " port 1"}));
  EXPECT_EQ(second.State(), wsListening);
  EXPECT_EQ(second.LastListenError(), "");
  EXPECT_NE(second.BoundPort(), listener->BoundPort());
  second.Listen();  // already listening: nothing happens
  EXPECT_EQ(events.size(), 1u);
}

// A failed Listen neither throws nor raises events: the state stays wsClosed, BoundPort stays 0
// and only LastListenError keeps the reason. Ports must be plain decimal from 0 to 65535 (no sign,
// space or name), addresses must be dotted IPv4 with no name lookup, and bind errors keep the
// system's message, as for the fixture's own port or an address this machine does not own.
TEST_F(ListenSocketTest, AFailingListenIsSilentAndKeepsTheReason) {
  struct Case {
    std::string proto, addr, port, error;
  };
  const std::string in_use = std::to_string(listener->BoundPort());
  const Case cases[] = {
      {"tcp", "127.0.0.1", in_use, "Address already in use"},
      {"tcp", "0.0.0.0", "", "Invalid port \"\": a number from 0 to 65535 is needed"},
      {"tcp", "0.0.0.0", "http", "Invalid port \"http\": a number from 0 to 65535 is needed"},
      {"tcp", "0.0.0.0", "65536", "Invalid port \"65536\": a number from 0 to 65535 is needed"},
      {"tcp", "0.0.0.0", "-1", "Invalid port \"-1\": a number from 0 to 65535 is needed"},
      {"tcp", "0.0.0.0", " 80", "Invalid port \" 80\": a number from 0 to 65535 is needed"},
      {"tcp", "localhost", "0", "Invalid address \"localhost\": a dotted IPv4 address is needed"},
      {"tcp", "1.2.3", "0", "Invalid address \"1.2.3\": a dotted IPv4 address is needed"},
      {"tcp", "192.0.2.1", "0", "Cannot assign requested address"},
      {"udp", "0.0.0.0", "0", "Unsupported protocol \"udp\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TListenSocket failing(loop);
    int events = 0;
    failing.OnChangeState = [&](TListenSocket&, TSocketState, TSocketState) { ++events; };
    failing.OnSessionClosed = [&](TListenSocket&, std::uint16_t) { ++events; };
    failing.Proto = c.proto;
    failing.Addr = c.addr;
    failing.Port = c.port;
    EXPECT_NO_THROW(failing.Listen());
    EXPECT_EQ(failing.State(), wsClosed);
    EXPECT_EQ(failing.BoundPort(), 0);
    EXPECT_EQ(failing.LastListenError(), c.error);
    EXPECT_EQ(events, 0);
  }
}

TEST_F(ListenSocketTest, AcceptRaisesItsEventsInOrderAndSendsTheBanner) {
  listener->Banner = "Welcome";
  std::vector<std::string> events;
  // In OnClientCreate the client is already the last in the list but still wsClosed, with no
  // banner and no peer address yet.
  listener->OnClientCreate = [&](TListenSocket& s, TClientSocket& client) {
    events.push_back("create: last " + std::to_string(&s.Client(s.ClientCount() - 1) == &client) +
                     ", state " + std::to_string(client.State()) + ", banner '" + client.Banner +
                     "', peer '" + client.PeerAddr() + "'");
    // Set here so the connect event can show what reached the descriptor: on with a time-out
    // becomes the system option 0/0.
    client.LingerOnOff = wsLingerOn;
    client.LingerTimeout = 1;
  };
  // By OnClientConnect the client is counted, connected, has the listener's banner and its peer
  // address, and has its linger option applied; the banner has not been sent yet.
  listener->OnClientConnect = [&](TListenSocket& s, TClientSocket& client, std::uint16_t error) {
    linger applied{};
    socklen_t len = sizeof applied;
    getsockopt(client.HSocket(), SOL_SOCKET, SO_LINGER, &applied, &len);
    events.push_back("connect " + std::to_string(NumberOf(client)) + ": count " +
                     std::to_string(s.ClientCount()) + ", state " + std::to_string(client.State()) +
                     ", banner '" + client.Banner + "', peer '" + client.PeerAddr() + "', linger " +
                     std::to_string(applied.l_onoff) + "/" + std::to_string(applied.l_linger) +
                     ", error " + std::to_string(error));
    // Changing the banner in the connect event changes what the peer receives.
    if (NumberOf(client) == 2) client.Banner = "Changed";
    // Aborting in the connect event means the banner is never sent, as the third peer shows.
    if (NumberOf(client) == 3) client.Abort();
    ++connected;
  };
  Peer& first = Connect();
  Peer& second = Connect();
  Peer& third = Connect();
  const std::string create =
      "create: last 1, state " + std::to_string(wsClosed) + ", banner '', peer ''";
  const std::string connect = ", state " + std::to_string(wsConnected) +
                              ", banner 'Welcome', peer '127.0.0.1', linger 0/0, error 0";
  EXPECT_EQ(events, (std::vector<std::string>{create, "connect 1: count 1" + connect, create,
                                              "connect 2: count 2" + connect, create,
                                              "connect 3: count 3" + connect}));
  EXPECT_TRUE(RunLoopUntil(loop, [&] {
    first.ReadAvailable();
    second.ReadAvailable();
    // Banners go out with "\r\n" appended.
    return first.Received() == "Welcome\r\n" && second.Received() == "Changed\r\n";
  }));
  EXPECT_TRUE(PeerSeesEnd(third));
  EXPECT_EQ(third.Received(), "");  // aborted in its connect event: no banner
}

// The order on a client's end is OnSessionClosed on the client, then OnClientDisconnect raised
// later from the loop, both while the client is still counted, and only then the free.
TEST_F(ListenSocketTest, AClientsEndRaisesDisconnectFromALaterMessageAndThenFreesIt) {
  std::vector<std::string> events;
  listener->OnClientConnect = [&](TListenSocket&, TClientSocket& client, std::uint16_t) {
    client.OnSessionClosed = [&](TCustomLineSocket&, std::uint16_t) {
      events.push_back("session closed, count " + std::to_string(listener->ClientCount()));
    };
    ++connected;
  };
  listener->OnClientDisconnect = [&](TListenSocket& s, TClientSocket& client, std::uint16_t) {
    events.push_back("disconnect " + std::to_string(NumberOf(client)) + ", count " +
                     std::to_string(s.ClientCount()));
  };
  Peer& peer = Connect();
  peer.Close();
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return listener->ClientCount() == 0; }));
  EXPECT_EQ(events, (std::vector<std::string>{"session closed, count 1", "disconnect 1, count 1"}));
  EXPECT_EQ(log, (std::vector<std::string>{"freed 1"}));

  // Clients aborted newest first leave in that order, each notice raised once.
  for (int i = 0; i < 3; ++i) Connect();
  events.clear();
  // A second Abort on the same client raises nothing more, so three clients give three
  // session-closed events. Clients stay in the list until their disconnect runs, so the indexes
  // stay valid while aborting.
  for (int i = listener->ClientCount() - 1; i >= 0; --i) {
    listener->Client(i).Abort();
    listener->Client(i).Abort();
  }
  // Disconnect notices are queued rather than raised inside Abort, so only session-closed events
  // are present here.
  EXPECT_EQ(events.size(), 3u);  // the session-closed events only, so far
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return listener->ClientCount() == 0; }));
  // Extra idle rounds give any duplicate notice a chance to show; the clients are numbered 2 to 4
  // because client 1 was created before.
  RunIdleRounds(loop);
  EXPECT_EQ(std::vector<std::string>(events.begin() + 3, events.end()),
            (std::vector<std::string>{"disconnect 4, count 3", "disconnect 3, count 2",
                                      "disconnect 2, count 1"}));
}

// Closing the listener raises wsClosed then OnSessionClosed with 0 and clears BoundPort; a second
// Close raises nothing, and accepted clients keep working.
TEST_F(ListenSocketTest, ClosingTheListenerLeavesItsClientsAlone) {
  std::string received;
  listener->OnClientConnect = [&](TListenSocket&, TClientSocket& client, std::uint16_t) {
    client.SetLineMode(true);
    client.LineEnd = "\n";
    client.OnDataAvailable = [&](TCustomLineSocket& s, std::uint16_t) {
      received += s.ReceiveStr();
    };
    ++connected;
  };
  std::vector<std::string> events;
  listener->OnChangeState = [&](TListenSocket&, TSocketState, TSocketState new_state) {
    events.push_back("state " + std::to_string(new_state));
  };
  listener->OnSessionClosed = [&](TListenSocket&, std::uint16_t error) {
    events.push_back("closed " + std::to_string(error));
  };
  Peer& peer = Connect();
  const int port = listener->BoundPort();
  listener->Close();
  EXPECT_EQ(events, (std::vector<std::string>{"state " + std::to_string(wsClosed), "closed 0"}));
  EXPECT_EQ(listener->State(), wsClosed);
  EXPECT_EQ(listener->BoundPort(), 0);
  listener->Close();
  EXPECT_EQ(events.size(), 2u);

  peer.Send("still here\n");
  EXPECT_TRUE(RunLoopUntil(loop, [&] { return received == "still here\n"; }));
  EXPECT_EQ(listener->ClientCount(), 1);

  // The port can be taken again at once.
  listener->Port = std::to_string(port);
  listener->Listen();
  EXPECT_EQ(listener->State(), wsListening) << listener->LastListenError();
}

TEST_F(ListenSocketTest, DestroyingTheListenerFreesEveryClientLastFirstWithoutEvents) {
  int events = 0;
  listener->OnClientConnect = [&](TListenSocket&, TClientSocket& client, std::uint16_t) {
    client.OnSessionClosed = [&](TCustomLineSocket&, std::uint16_t) { ++events; };
    client.OnChangeState = [&](TCustomLineSocket&, TSocketState, TSocketState) { ++events; };
    ++connected;
  };
  for (int i = 0; i < 3; ++i) Connect();
  listener->Client(0).Close();  // its end notice is still queued when the listener goes
  // Client 0's Close raised its own state and session-closed handlers, so the count restarts
  // before the listener is destroyed.
  events = 0;
  listener->OnClientDisconnect = [&](TListenSocket&, TClientSocket&, std::uint16_t) { ++events; };
  listener.reset();
  RunIdleRounds(loop);
  // The listener frees its clients newest first and raises no client or disconnect events, even
  // for the end notice still queued, and every peer then sees its connection end.
  EXPECT_EQ(log, (std::vector<std::string>{"freed 3", "freed 2", "freed 1"}));
  EXPECT_EQ(events, 0);
  for (auto& peer : peers) EXPECT_TRUE(PeerSeesEnd(*peer));
}

// A connection beyond MaxClients gets BannerToBusy with "\r\n" and is closed without creating a
// client, so the count and created stay at 1.
TEST_F(ListenSocketTest, BeyondMaxClientsANewConnectionGetsTheBusyBannerAndIsClosed) {
  listener->Banner = "Welcome";
  listener->MaxClients = 1;
  listener->BannerToBusy = "Busy";
  listener->OnClientConnect = [&](TListenSocket&, TClientSocket&, std::uint16_t) { ++connected; };
  Peer& first = Connect();
  Peer second(listener->BoundPort());
  EXPECT_TRUE(PeerSeesEnd(second));
  EXPECT_EQ(second.Received(), "Busy\r\n");
  EXPECT_EQ(listener->ClientCount(), 1);
  EXPECT_EQ(created, 1);
  first.ReadAvailable();
  EXPECT_EQ(first.Received(), "Welcome\r\n");
}

// An exception from the connect handler aborts only that client; the listener goes on accepting.
// The disconnect handler's own exception stops neither the client's removal nor the loop, and it
// runs once.
TEST_F(ListenSocketTest, ExceptionInAConnectHandlerAbortsThatClientOnly) {
  listener->OnClientConnect = [&](TListenSocket&, TClientSocket& client, std::uint16_t) {
    ++connected;
    if (NumberOf(client) == 1) throw std::runtime_error("handler failed");
  };
  int disconnects = 0;
  listener->OnClientDisconnect = [&](TListenSocket&, TClientSocket&, std::uint16_t) {
    ++disconnects;
    throw std::runtime_error("disconnect handler failed");
  };
  Peer& failed = Connect();
  Connect();
  EXPECT_TRUE(PeerSeesEnd(failed));
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return listener->ClientCount() == 1; }));
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(NumberOf(listener->Client(0)), 2);
  EXPECT_EQ(listener->Client(0).State(), wsConnected);
}

}  // namespace
}  // namespace platform
