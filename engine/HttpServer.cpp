#include "engine/HttpServer.h"

#include <cstdio>
#include <utility>

namespace engine {

namespace {

constexpr int kSrcVersionMajor = 1;
constexpr int kSrcVersionMinor = 6;

}  // namespace

THttpServer::THttpServer(platform::MessageLoop& loop)
    : ClientClass([](platform::MessageLoop& l) { return std::make_unique<THttpConnection>(l); }),
      loop_(loop) {
  Listener = std::make_unique<platform::TListenSocket>(loop_);
}

// The connections go first, while the handlers they were given still exist; destroying the
// listening socket raises no event.
THttpServer::~THttpServer() {
  loop_.CancelTimer(sweep_timer_);
  Listener.reset();
}

std::string THttpServer::SrcVersion() {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", kSrcVersionMajor, kSrcVersionMinor);
  return text;
}

void THttpServer::SetPort(const std::string& value) {
  if (value == port_) return;
  port_ = value;
  RestartIfListening();
}

void THttpServer::SetAddr(const std::string& value) {
  if (value == addr_) return;
  addr_ = value;
  RestartIfListening();
}

// A new port or address takes effect at once while listening; open connections stay.
void THttpServer::RestartIfListening() {
  if (!Listener || Listener->State() != platform::wsListening) return;
  Listener->Close();
  Start();
}

int THttpServer::ClientCount() const {
  return Listener ? Listener->ClientCount() : 0;
}

bool THttpServer::IsListening() const {
  return Listener && Listener->State() == platform::wsListening;
}

int THttpServer::BoundPort() const {
  return Listener ? Listener->BoundPort() : 0;
}

std::string THttpServer::LastListenError() const {
  return Listener ? Listener->LastListenError() : std::string();
}

void THttpServer::DoServerStarted() {
  if (OnServerStarted) OnServerStarted(*this);
}

void THttpServer::DoServerStopped() {
  if (OnServerStopped) OnServerStopped(*this);
}

void THttpServer::DoClientConnect(THttpConnection& Client, std::uint16_t Error) {
  if (OnClientConnect) OnClientConnect(*this, Client, Error);
}

void THttpServer::DoClientDisconnect(THttpConnection& Client, std::uint16_t Error) {
  if (OnClientDisconnect) OnClientDisconnect(*this, Client, Error);
}

void THttpServer::DoGetDocument(THttpConnection& Sender, THttpGetFlag& Flags) {
  if (OnGetDocument) OnGetDocument(*this, Sender, Flags);
}

void THttpServer::DoHeadDocument(THttpConnection& Sender, THttpGetFlag& Flags) {
  if (OnHeadDocument) OnHeadDocument(*this, Sender, Flags);
}

void THttpServer::DoPostDocument(THttpConnection& Sender, THttpGetFlag& Flags) {
  if (OnPostDocument) OnPostDocument(*this, Sender, Flags);
}

void THttpServer::DoPostedData(THttpConnection& Sender, std::uint16_t Error) {
  if (OnPostedData) OnPostedData(*this, Sender, Error);
}

void THttpServer::DoDocumentOpened(THttpConnection& Sender, const platform::TFileStatus& File,
                                   bool& Refused) {
  if (OnDocumentOpened) OnDocumentOpened(*this, Sender, File, Refused);
}

void THttpServer::DoListingEntry(THttpConnection& Sender, const std::string& Name,
                                 const platform::TFileStatus& File, bool& Hidden) {
  if (OnListingEntry) OnListingEntry(*this, Sender, Name, File, Hidden);
}

void THttpServer::Start() {
  if (!Listener) Listener = std::make_unique<platform::TListenSocket>(loop_);
  if (Listener->State() == platform::wsListening) return;

  Listener->ClientClass = [factory = ClientClass](platform::MessageLoop& loop) {
    return std::unique_ptr<platform::TClientSocket>(factory(loop));
  };
  Listener->OnClientCreate = [this](platform::TListenSocket&, platform::TClientSocket& Client) {
    ListenerClientCreate(Client);
  };
  Listener->OnClientConnect = [this](platform::TListenSocket&, platform::TClientSocket& Client,
                                     std::uint16_t Error) { ListenerClientConnect(Client, Error); };
  Listener->OnClientDisconnect = [this](platform::TListenSocket&, platform::TClientSocket& Client,
                                        std::uint16_t Error) {
    ListenerClientDisconnect(Client, Error);
  };
  Listener->OnSessionClosed = [this](platform::TListenSocket&, std::uint16_t) {
    ListenerSessionClosed();
  };
  Listener->OnChangeState = [this](platform::TListenSocket&, platform::TSocketState,
                                   platform::TSocketState NewState) {
    ListenerChangeState(NewState);
  };
  Listener->Banner.clear();  // nothing is sent to a client when it connects
  Listener->Proto = "tcp";
  Listener->Port = port_;
  Listener->Addr = addr_;
  Listener->Listen();
}

void THttpServer::Stop() {
  if (!Listener) return;
  Listener->Close();
  // Each aborted connection leaves the list later, from its own end notice.
  for (int index = Listener->ClientCount() - 1; index >= 0; --index) {
    try {
      Listener->Client(index).Abort();
    } catch (...) {
      // One connection that cannot be aborted, whatever it throws, must not keep the others
      // open.
    }
  }
}

void THttpServer::ListenerChangeState(platform::TSocketState NewState) {
  if (NewState == platform::wsListening) DoServerStarted();
}

void THttpServer::ListenerSessionClosed() {
  DoServerStopped();
}

// Runs before the accepted socket is attached, so that attaching applies the linger settings.
void THttpServer::ListenerClientCreate(platform::TClientSocket& Client) {
  Client.LingerOnOff = LingerOnOff;
  Client.LingerTimeout = LingerTimeout;
}

void THttpServer::ListenerClientConnect(platform::TClientSocket& Client, std::uint16_t Error) {
  // Every client comes from ClientClass, so it is a THttpConnection.
  auto& connection = static_cast<THttpConnection&>(Client);
  connection.DocDir = DocDir;
  connection.DefaultDoc = DefaultDoc;
  connection.Timeouts = Timeouts;
  connection.OnGetDocument = [this](THttpConnection& Sender, THttpGetFlag& Flags) {
    DoGetDocument(Sender, Flags);
  };
  connection.OnHeadDocument = [this](THttpConnection& Sender, THttpGetFlag& Flags) {
    DoHeadDocument(Sender, Flags);
  };
  connection.OnPostDocument = [this](THttpConnection& Sender, THttpGetFlag& Flags) {
    DoPostDocument(Sender, Flags);
  };
  connection.OnPostedData = [this](platform::TCustomLineSocket& Sender, std::uint16_t Error) {
    DoPostedData(static_cast<THttpConnection&>(Sender), Error);
  };
  connection.OnDocumentOpened = [this](THttpConnection& Sender, const platform::TFileStatus& File,
                                       bool& Refused) { DoDocumentOpened(Sender, File, Refused); };
  connection.ListsFolders = [this] { return ListFolders; };
  connection.OnListingEntry = [this](THttpConnection& Sender, const std::string& Name,
                                     const platform::TFileStatus& File,
                                     bool& Hidden) { DoListingEntry(Sender, Name, File, Hidden); };
  ArmSweep();
  DoClientConnect(connection, Error);
}

void THttpServer::ListenerClientDisconnect(platform::TClientSocket& Client, std::uint16_t Error) {
  // The last connection leaving takes the sweep with it: an idle server has no timer.
  if (ClientCount() <= 1) loop_.CancelTimer(std::exchange(sweep_timer_, 0));
  DoClientDisconnect(static_cast<THttpConnection&>(Client), Error);
}

void THttpServer::ArmSweep() {
  if (sweep_timer_ == 0 && ClientCount() > 0) {
    sweep_timer_ = loop_.AddTimer(kTimeoutSweepInterval, [this] { SweepTimeouts(); });
  }
}

// One wake-up a second for all connections, never one per connection. O(connections): each look
// is a few comparisons and a cache miss or two, about 150 ns, so 10,000 idle connections cost
// some 1.5 ms of CPU a second. A connection it ends leaves the list later, from its end notice.
void THttpServer::SweepTimeouts() {
  sweep_timer_ = 0;
  const auto now = platform::MessageLoop::Clock::now();
  for (int index = 0; Listener && index < Listener->ClientCount(); ++index) {
    try {
      static_cast<THttpConnection&>(Listener->Client(index)).EndIfOverdue(now);
    } catch (...) {
      // A handler of the closing events threw; the connection has ended all the same.
    }
  }
  ArmSweep();
}

void ServeFolder(THttpServer& server, const std::string& folder) {
  server.DocDir = folder;
  server.DefaultDoc = "index.htm";
  server.LingerOnOff = platform::wsLingerOn;
  server.LingerTimeout = 1;
}

}  // namespace engine
