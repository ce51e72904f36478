// An HTTP server for a document folder: listens on Addr and Port, makes one connection object
// per client, prepares it, and raises the listening socket's and the connections' events again
// as its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/HttpConnection.h"
#include "engine/HttpTimeouts.h"
#include "platform/ListenSocket.h"
#include "platform/MessageLoop.h"
#include "platform/SocketTypes.h"

namespace engine {

class THttpServer {
 public:
  using TNotifyEvent = std::function<void(THttpServer& Sender)>;
  using THttpConnectEvent =
      std::function<void(THttpServer& Sender, THttpConnection& Client, std::uint16_t Error)>;
  using THttpGetEvent =
      std::function<void(THttpServer& Sender, THttpConnection& Client, THttpGetFlag& Flags)>;
  using THttpPostedDataEvent =
      std::function<void(THttpServer& Sender, THttpConnection& Client, std::uint16_t Error)>;
  using THttpDocumentOpenedEvent =
      std::function<void(THttpServer& Sender, THttpConnection& Client,
                         const platform::TFileStatus& File, bool& Refused)>;
  using THttpListingEntryEvent =
      std::function<void(THttpServer& Sender, THttpConnection& Client, const std::string& Name,
                         const platform::TFileStatus& File, bool& Hidden)>;
  // Makes the connection object for an accepted client.
  using TClientClass = std::function<std::unique_ptr<THttpConnection>(platform::MessageLoop&)>;

  explicit THttpServer(platform::MessageLoop& loop);
  // Frees the listening socket and every remaining connection without raising any event.
  virtual ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  std::unique_ptr<platform::TListenSocket> Listener;  // owned; Start makes one when null
  TClientClass ClientClass;                           // THttpConnection unless set
  std::string DocDir = "/var/www";                    // copied into each new connection
  std::string DefaultDoc = "index.html";              // copied into each new connection
  platform::TSocketLingerOnOff LingerOnOff = platform::wsLingerNoSet;
  int LingerTimeout = 0;  // seconds
  // How long a connection may wait for its client; copied into each new connection.
  THttpTimeouts Timeouts;
  // Whether a folder without its default document is listed, and a folder's path without its
  // final "/" redirected to the path with it. Read by every such request, kept connections'
  // too.
  bool ListFolders = false;

  TNotifyEvent OnServerStarted;
  TNotifyEvent OnServerStopped;
  THttpConnectEvent OnClientConnect;
  THttpConnectEvent OnClientDisconnect;
  THttpGetEvent OnGetDocument;
  THttpGetEvent OnHeadDocument;
  THttpGetEvent OnPostDocument;
  THttpPostedDataEvent OnPostedData;
  // A connection's OnDocumentOpened: the status of the document it is about to send.
  THttpDocumentOpenedEvent OnDocumentOpened;
  // A connection's OnListingEntry: an entry of a folder about to be listed.
  THttpListingEntryEvent OnListingEntry;

  // Has the server create connections of class T, derived from THttpConnection.
  template <class T>
  void SetClientClass() {
    ClientClass = [](platform::MessageLoop& loop) { return std::make_unique<T>(loop); };
  }

  static std::string SrcVersion();

  // Decimal TCP port text ("0": any free port) and dotted IPv4 address ("0.0.0.0": all).
  // Writing a changed value while listening restarts listening on it.
  const std::string& Port() const { return port_; }
  void SetPort(const std::string& value);
  const std::string& Addr() const { return addr_; }
  void SetAddr(const std::string& value);

  // Number of connections in the listening socket's client list, the leaving one included.
  int ClientCount() const;
  bool IsListening() const;
  // The port listened on (useful with Port "0"); 0 when not listening.
  int BoundPort() const;
  // The system's reason why the last start could not listen; empty when it could.
  std::string LastListenError() const;

  virtual void DoServerStarted();
  virtual void DoServerStopped();
  virtual void DoClientConnect(THttpConnection& Client, std::uint16_t Error);
  virtual void DoClientDisconnect(THttpConnection& Client, std::uint16_t Error);
  virtual void DoGetDocument(THttpConnection& Sender, THttpGetFlag& Flags);
  virtual void DoHeadDocument(THttpConnection& Sender, THttpGetFlag& Flags);
  virtual void DoPostDocument(THttpConnection& Sender, THttpGetFlag& Flags);
  virtual void DoPostedData(THttpConnection& Sender, std::uint16_t Error);
  virtual void DoDocumentOpened(THttpConnection& Sender, const platform::TFileStatus& File,
                                bool& Refused);
  virtual void DoListingEntry(THttpConnection& Sender, const std::string& Name,
                              const platform::TFileStatus& File, bool& Hidden);
  // Begins listening; OnServerStarted tells that it did. Does nothing while listening.
  virtual void Start();
  // Stops listening and aborts every connection, the newest first.
  virtual void Stop();

 private:
  void ListenerChangeState(platform::TSocketState NewState);
  void ListenerSessionClosed();
  void ListenerClientCreate(platform::TClientSocket& Client);
  void ListenerClientConnect(platform::TClientSocket& Client, std::uint16_t Error);
  void ListenerClientDisconnect(platform::TClientSocket& Client, std::uint16_t Error);
  void RestartIfListening();
  void ArmSweep();
  void SweepTimeouts();

  platform::MessageLoop& loop_;
  platform::MessageLoop::TimerId sweep_timer_ = 0;  // 0: no sweep is due (no connection)
  std::string port_ = "80";
  std::string addr_ = "0.0.0.0";
};

// How the window serves its folder (and docserve any folder): "index.htm" as the default
// document, and a closing that waits up to a second for the last answer to leave.
void ServeFolder(THttpServer& server, const std::string& folder);

}  // namespace engine
