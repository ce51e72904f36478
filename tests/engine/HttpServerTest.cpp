/*
 * Tests the HTTP server over real sockets on 127.0.0.1. The fixture builds a server on port "0"
 * that serves a temporary docs folder, and it records each started, stopped, connect and
 * disconnect event in Log together with the client count at that moment. Connect() opens a raw
 * client and pumps the message loop until the server raises its connect event, so a test holds
 * accepted connections in a known order. Accepts, replies and disconnects only happen while the
 * loop runs, so most checks wait through RunLoopUntil or ReadToEnd.
 */
#include "engine/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/MemoryStream.h"
#include "tests/support/RawClient.h"
#include "tests/support/TempFolder.h"

// Passed to posix_spawn so that curl inherits the test's environment.
extern char** environ;

namespace engine {
namespace {

using testing_support::RawClient;
using testing_support::ReadToEnd;
using testing_support::RunLoopUntil;
using testing_support::RunLoopUntilIdle;
using testing_support::TempFolder;

// A listening socket on 127.0.0.1 that holds a port; its number, as text, is free for nobody else.
class PortHolder {
 public:
  // Binding port 0 lets the kernel choose a free port, and getsockname reads back the number it
  // chose. While fd_ stays open, any other bind to that port on loopback fails, so the holder
  // stands for a port in use.
  PortHolder() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 1);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~PortHolder() { Release(); }
  // Release can be called more than once: fd_ becomes -1, so a later call or the destructor closes
  // nothing.
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  std::string Text() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Adds nothing, so its dynamic type alone shows that SetClientClass made the server create this
// class.
class MarkedConnection : public THttpConnection {
 public:
  using THttpConnection::THttpConnection;
};

// A server on 127.0.0.1, any free port, serving a temporary folder, with its events logged.
class HttpServerTest : public ::testing::Test {
 protected:
  // Port "0" asks for any free port; tests read the port actually bound from BoundPort().
  void SetUp() override {
    server = std::make_unique<THttpServer>(loop);
    server->SetAddr("127.0.0.1");
    server->SetPort("0");
    server->DocDir = root.MakeFolder("docs");
    root.WriteFile("docs/a.txt", "Hello world\n");
    server->OnServerStarted = [this](THttpServer&) { Log.push_back("started"); };
    server->OnServerStopped = [this](THttpServer&) { Log.push_back("stopped"); };
    server->OnClientConnect = [this](THttpServer& sender, THttpConnection& client, std::uint16_t) {
      Connected.push_back(&client);
      // The count already includes the new client, so the first accept logs "connect 1".
      Log.push_back("connect " + std::to_string(sender.ClientCount()));
    };
    server->OnClientDisconnect = [this](THttpServer& sender, THttpConnection& client,
                                        std::uint16_t) {
      Disconnected.push_back(&client);
      // The leaving client is still counted here, so the last one to go logs "disconnect 1".
      Log.push_back("disconnect " + std::to_string(sender.ClientCount()));
    };
  }

  // Connects a client and runs the loop until the server has accepted it.
  std::unique_ptr<RawClient> Connect() {
    // The size is taken before connecting, so the wait ends only on this client's own connect
    // event and not on an earlier one.
    const std::size_t before = Connected.size();
    auto client = std::make_unique<RawClient>(server->BoundPort());
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value; on a time-out the client is still returned.
    EXPECT_TRUE(RunLoopUntil(loop, [&] { return Connected.size() > before; }));
    return client;
  }

  platform::MessageLoop loop;
  TempFolder root;
  std::unique_ptr<THttpServer> server;
  std::vector<std::string> Log;
  std::vector<THttpConnection*> Connected;
  std::vector<THttpConnection*> Disconnected;
};

// A server that was never started already owns a Listener but is not listening.
TEST_F(HttpServerTest, HasItsDefaults) {
  THttpServer fresh(loop);
  EXPECT_EQ(THttpServer::SrcVersion(), "1.06");
  EXPECT_EQ(fresh.Port(), "80");
  EXPECT_EQ(fresh.Addr(), "0.0.0.0");
  EXPECT_EQ(fresh.DocDir, "/var/www");
  EXPECT_EQ(fresh.DefaultDoc, "index.html");
  EXPECT_EQ(fresh.LingerOnOff, platform::wsLingerNoSet);
  EXPECT_EQ(fresh.LingerTimeout, 0);
  EXPECT_EQ(fresh.Timeouts.Idle, std::chrono::seconds(60));
  EXPECT_EQ(fresh.Timeouts.Head, std::chrono::seconds(60));
  EXPECT_EQ(fresh.Timeouts.BodyPause, std::chrono::seconds(30));
  EXPECT_EQ(fresh.Timeouts.Body, std::chrono::seconds(60));
  EXPECT_EQ(fresh.Timeouts.Send, std::chrono::seconds(60));
  EXPECT_TRUE(fresh.Listener);
  EXPECT_FALSE(fresh.IsListening());
  EXPECT_EQ(fresh.ClientCount(), 0);
}

// A second Start or Stop in the same state raises no second event, and a stopped server can be
// started again.
TEST_F(HttpServerTest, StartsAndStopsOnceEach) {
  server->Start();
  EXPECT_EQ(Log, std::vector<std::string>{"started"});  // raised before Start returns
  EXPECT_TRUE(server->IsListening());
  EXPECT_GT(server->BoundPort(), 0);
  server->Start();
  EXPECT_EQ(Log.size(), 1u);

  server->Stop();
  EXPECT_EQ(Log, (std::vector<std::string>{"started", "stopped"}));
  EXPECT_FALSE(server->IsListening());
  server->Stop();
  EXPECT_EQ(Log.size(), 2u);

  server->Start();  // the same listening socket, set up again
  EXPECT_EQ(Log, (std::vector<std::string>{"started", "stopped", "started"}));
  RawClient client(server->BoundPort());
  client.Send("GET /a.txt HTTP/1.0\r\n\r\n");
  // An HTTP/1.0 request without keep-alive is closed after its reply, so ReadToEnd returns the
  // whole answer, with the body after the blank line.
  EXPECT_TRUE(ReadToEnd(loop, client).ends_with("\r\n\r\nHello world\n"));
}

// Three failing ports: one held by PortHolder, a name rather than a number, and a number above
// 65535. Each leaves the server silent and not listening, with LastListenError set.
TEST_F(HttpServerTest, FailsQuietlyOnAPortInUseOrNoPortAtAll) {
  PortHolder taken;
  for (const std::string& port : {taken.Text(), std::string("http"), std::string("99999")}) {
    SCOPED_TRACE(port);
    server->SetPort(port);
    server->Start();
    EXPECT_TRUE(Log.empty());
    EXPECT_FALSE(server->IsListening());
    EXPECT_FALSE(server->LastListenError().empty());
  }
}

TEST_F(HttpServerTest, RestartsOnAChangedPortWhileListeningAndKeepsConnections) {
  server->Start();
  auto open = Connect();
  const int first_port = server->BoundPort();

  server->SetPort("0");  // the same text: nothing happens
  EXPECT_EQ(Log, (std::vector<std::string>{"started", "connect 1"}));

  PortHolder next;
  const std::string next_port = next.Text();
  // The holder only served to pick a free number; releasing it lets the server bind that port.
  next.Release();
  server->SetPort(next_port);
  EXPECT_EQ(Log, (std::vector<std::string>{"started", "connect 1", "stopped", "started"}));
  EXPECT_EQ(std::to_string(server->BoundPort()), next_port);
  // The kernel chose next_port while the first port was still bound, so the two differ.
  EXPECT_NE(server->BoundPort(), first_port);

  // The connection accepted before the restart is still served.
  open->Send("GET /a.txt HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ReadToEnd(loop, *open).ends_with("\r\n\r\nHello world\n"));
  RawClient fresh(server->BoundPort());
  fresh.Send("GET /a.txt HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ReadToEnd(loop, fresh).ends_with("\r\n\r\nHello world\n"));
}

// When the new port is taken, the restart raises "stopped" but never "started", and the server
// stays down.
TEST_F(HttpServerTest, StaysStoppedWhenTheChangedPortCannotBeUsed) {
  server->Start();
  PortHolder taken;
  server->SetPort(taken.Text());
  EXPECT_EQ(Log, (std::vector<std::string>{"started", "stopped"}));
  EXPECT_FALSE(server->IsListening());
}

// While not listening, the setters only store their values and raise no events.
TEST_F(HttpServerTest, OnlyStoresAddressAndPortWhileNotListening) {
  server->SetAddr("127.0.0.2");
  server->SetPort("1");
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(server->Addr(), "127.0.0.2");
  EXPECT_EQ(server->Port(), "1");
}

// With Listener reset to null, Stop raises nothing and Start builds a new listening socket.
TEST_F(HttpServerTest, MakesANewListeningSocketWhenItsOwnIsGone) {
  server->Listener.reset();
  server->Stop();
  EXPECT_EQ(server->ClientCount(), 0);
  server->SetPort("0");
  server->Start();
  EXPECT_EQ(Log, std::vector<std::string>{"started"});
  EXPECT_TRUE(server->Listener);
}

// Stop raises "stopped" at once. The aborted connections then leave in reverse accept order as the
// loop runs, and the counts 3, 2, 1 show each leaving client still counted.
TEST_F(HttpServerTest, StopAbortsEveryConnectionNewestFirst) {
  server->Start();
  auto a = Connect();
  auto b = Connect();
  auto c = Connect();
  ASSERT_EQ(Log, (std::vector<std::string>{"started", "connect 1", "connect 2", "connect 3"}));
  Log.clear();

  server->Stop();
  EXPECT_EQ(Log, std::vector<std::string>{"stopped"});  // the disconnects come later
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return server->ClientCount() == 0; }));
  EXPECT_EQ(Log,
            (std::vector<std::string>{"stopped", "disconnect 3", "disconnect 2", "disconnect 1"}));
  EXPECT_EQ(Disconnected,
            (std::vector<THttpConnection*>{Connected[2], Connected[1], Connected[0]}));
  // Each aborted client sees the end of the stream without any bytes.
  for (RawClient* client : {a.get(), b.get(), c.get()}) {
    EXPECT_TRUE(ReadToEnd(loop, *client).empty());
  }
}

// A connection whose closing throws something that is no standard exception.
class ThrowingConnection : public THttpConnection {
 public:
  using THttpConnection::THttpConnection;

 protected:
  // Runs the base handling first, then throws an int on reaching the closed state, so Stop has to
  // cope with a throw that is no std::exception.
  void DoChangeState(platform::TSocketState old_state, platform::TSocketState new_state) override {
    THttpConnection::DoChangeState(old_state, new_state);
    if (new_state == platform::wsClosed) throw 7;
  }
};

// Even though every connection throws while closing, Stop still ends them all and the client count
// reaches zero.
TEST_F(HttpServerTest, StopAbortsEveryConnectionWhateverOneThrows) {
  server->SetClientClass<ThrowingConnection>();
  server->Start();
  auto a = Connect();
  auto b = Connect();
  EXPECT_NO_THROW(server->Stop());
  EXPECT_TRUE(ReadToEnd(loop, *a).empty());
  EXPECT_TRUE(ReadToEnd(loop, *b).empty());
  EXPECT_TRUE(RunLoopUntil(loop, [&] { return server->ClientCount() == 0; }));
}

// A single HTTP/1.0 request: the server closes after the reply, and the departure is logged with a
// count of 1.
TEST_F(HttpServerTest, CountsTheLeavingClientInItsDisconnectEvent) {
  server->Start();
  RawClient client(server->BoundPort());
  client.Send("GET /a.txt HTTP/1.0\r\n\r\n");
  ReadToEnd(loop, client);
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return server->ClientCount() == 0; }));
  EXPECT_EQ(Log, (std::vector<std::string>{"started", "connect 1", "disconnect 1"}));
}

// A kept connection is one client however many requests it carries: connected and
// disconnected once, counted once.
TEST_F(HttpServerTest, RaisesConnectAndDisconnectOncePerConnection) {
  int requests = 0;
  server->OnGetDocument = [&](THttpServer& sender, THttpConnection&, THttpGetFlag&) {
    ++requests;
    EXPECT_EQ(sender.ClientCount(), 1);
  };
  server->Start();
  RawClient client(server->BoundPort());
  for (int i = 1; i <= 5; ++i) {
    client.Send("GET /a.txt HTTP/1.1\r\n\r\n");
    // Received() accumulates, so after the first reply its ending matches every time; requests ==
    // i is what tells the i-th answer apart.
    ASSERT_TRUE(RunLoopUntil(loop, [&] {
      client.Poll();
      return client.Received().ends_with("\r\n\r\nHello world\n") && requests == i;
    }));
  }
  // Half-closing the sending side lets the server see the end of input and close the kept
  // connection.
  client.ShutdownSend();
  ReadToEnd(loop, client);
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return server->ClientCount() == 0; }));
  EXPECT_EQ(requests, 5);
  EXPECT_EQ(Log, (std::vector<std::string>{"started", "connect 1", "disconnect 1"}));
}

// DocDir is read when a connection is accepted: early keeps "docs" and late gets "other", even
// though both send their requests after the change.
TEST_F(HttpServerTest, CopiesDocDirIntoConnectionsWhenAccepted) {
  root.WriteFile("docs/which.txt", "old");
  root.WriteFile("other/which.txt", "new");
  server->Start();
  auto early = Connect();
  server->DocDir = (root.Path() / "other").string();
  auto late = Connect();
  early->Send("GET /which.txt HTTP/1.0\r\n\r\n");
  late->Send("GET /which.txt HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ReadToEnd(loop, *early).ends_with("\r\n\r\nold"));
  EXPECT_TRUE(ReadToEnd(loop, *late).ends_with("\r\n\r\nnew"));
}

TEST_F(HttpServerTest, GivesEachAcceptedSocketTheLingerSettings) {
  // The kernel's option is on only for an abortive close: a time-out is the socket's own.
  struct Case {
    platform::TSocketLingerOnOff on_off;
    int timeout;
    bool kernel_option_on;
  } cases[] = {
      {platform::wsLingerNoSet, 5, false},
      {platform::wsLingerOn, 1, false},
      {platform::wsLingerOn, 0, true},
      {platform::wsLingerOff, 1, false},
  };
  server->Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.on_off) + "/" + std::to_string(c.timeout));
    server->LingerOnOff = c.on_off;
    server->LingerTimeout = c.timeout;
    // A new connection for each row, so it is accepted with the settings of that row.
    auto client = Connect();
    const THttpConnection& connection = *Connected.back();
    EXPECT_EQ(connection.LingerOnOff, c.on_off);
    EXPECT_EQ(connection.LingerTimeout, c.timeout);
    linger value{};
    socklen_t len = sizeof value;
    // HSocket() is the server's accepted socket, so the options read are those the server applied.
    ASSERT_EQ(getsockopt(connection.HSocket(), SOL_SOCKET, SO_LINGER, &value, &len), 0);
    // Only the row {wsLingerOn, 0} expects the kernel option on, and then with l_linger 0.
    EXPECT_EQ(value.l_onoff != 0, c.kernel_option_on);
    if (c.kernel_option_on) {
      EXPECT_EQ(value.l_linger, 0);
    }
  }
}

TEST_F(HttpServerTest, RoutesTheConnectionsEventsWithTheConnectionAsClient) {
  server->SetClientClass<MarkedConnection>();
  int marked = 0;
  server->OnClientConnect = [&](THttpServer&, THttpConnection& client, std::uint16_t) {
    // Each of the three clients is created as MarkedConnection, so marked ends at 3.
    if (dynamic_cast<MarkedConnection*>(&client)) ++marked;
  };
  std::vector<std::string> seen;
  server->OnGetDocument = [&](THttpServer& sender, THttpConnection& client, THttpGetFlag& flags) {
    seen.push_back("GET " + client.Path + (&sender == server.get() ? " from server" : ""));
    // GET flags start at hgSendDoc; setting hg404 makes the server answer 404 Not Found, and
    // "seen" records no "opened" event for the GET.
    EXPECT_EQ(flags, hgSendDoc);
    flags = hg404;
  };
  server->OnHeadDocument = [&](THttpServer&, THttpConnection& client, THttpGetFlag& flags) {
    seen.push_back("HEAD " + client.Path);
    EXPECT_EQ(flags, hgSendDoc);
  };
  server->OnDocumentOpened = [&](THttpServer& sender, THttpConnection& client,
                                 const platform::TFileStatus&, bool& refused) {
    seen.push_back("opened " + client.Path + (&sender == server.get() ? " from server" : ""));
    EXPECT_FALSE(refused);
  };
  // For POST the flags start at hg404. hgAcceptData, with line mode turned off, lets the 4-byte
  // body arrive through OnPostedData.
  server->OnPostDocument = [&](THttpServer&, THttpConnection& client, THttpGetFlag& flags) {
    seen.push_back("POST " + client.Path);
    EXPECT_EQ(flags, hg404);
    flags = hgAcceptData;
    client.SetLineMode(false);
  };
  server->OnPostedData = [&](THttpServer&, THttpConnection& client, std::uint16_t) {
    seen.push_back("data " + client.ReceiveStr());
    auto answer = std::make_unique<platform::TMemoryStream>();
    answer->Append("HTTP/1.0 200 OK\r\n\r\nthanks");
    answer->Rewind();
    // The connection takes ownership of the reply stream, and ReplyWithStream sends it as the
    // whole answer, so the POST client reads exactly this text.
    client.ReplyStream = std::move(answer);
    client.ReplyWithStream();
  };
  server->Start();

  RawClient get(server->BoundPort()), head(server->BoundPort()), post(server->BoundPort());
  get.Send("GET /a.txt HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ReadToEnd(loop, get).starts_with("HTTP/1.0 404 Not Found\r\n"));
  head.Send("HEAD /a.txt HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ReadToEnd(loop, head).starts_with("HTTP/1.0 200 OK\r\n"));
  post.Send("POST /form HTTP/1.0\r\nContent-Length: 4\r\n\r\nname");
  EXPECT_EQ(ReadToEnd(loop, post), "HTTP/1.0 200 OK\r\n\r\nthanks");

  // The order shows that the HEAD request alone opened the document, and that the body came after
  // the POST handler.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"GET /a.txt from server", "HEAD /a.txt",
                                      "opened /a.txt from server", "POST /form", "data name"}));
  EXPECT_EQ(marked, 3);
}

// Destroying a server that still has connections raises no events, but its clients still see the
// connection end.
TEST_F(HttpServerTest, DestroyingTheServerWithOpenConnectionsRaisesNothing) {
  server->Start();
  auto a = Connect();
  auto b = Connect();
  Log.clear();
  server.reset();
  // Lets any queued work run, so that an event raised late would still show up in Log.
  RunLoopUntilIdle(loop);
  EXPECT_TRUE(Log.empty());
  EXPECT_TRUE(ReadToEnd(loop, *a).empty());
}

TEST_F(HttpServerTest, ServesAFileToCurl) {
  if (access("/usr/bin/curl", X_OK) != 0) GTEST_SKIP() << "curl is not installed";
  std::string bytes(200000, '\0');
  // Byte values 0 to 250 repeat, zero included, so any change to binary data shows up in the
  // comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  root.WriteFile("docs/data.bin", bytes);
  server->Start();

  const std::string output = (root.Path() / "fetched.bin").string();
  const std::string url = "http://127.0.0.1:" + std::to_string(server->BoundPort()) + "/data.bin";
  // --fail turns an HTTP error status into a non-zero exit, and --max-time bounds the transfer.
  std::vector<std::string> args = {"curl", "--silent", "--show-error", "--fail", "--max-time",
                                   "10",   "--output", output,         url};
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which must outlive the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, "/usr/bin/curl", nullptr, nullptr, argv.data(), environ), 0);
  int status = -1;
  // waitpid with WNOHANG polls while the loop runs, since the server can only answer curl while
  // the loop is pumped; the wait is capped at 20 seconds.
  const bool exited = RunLoopUntil(
      loop, [&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(20));
  if (!exited) {
    // A curl process that is still running is killed and reaped, so no child outlives the test.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(exited);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(output, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return server->ClientCount() == 0; }));
  EXPECT_EQ(Log, (std::vector<std::string>{"started", "connect 1", "disconnect 1"}));
}

}  // namespace
}  // namespace engine
