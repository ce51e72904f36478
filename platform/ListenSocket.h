// A listening TCP socket that accepts clients and owns one client object per connection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ClientSocket.h"
#include "platform/MessageLoop.h"
#include "platform/SocketTypes.h"
#include "platform/UniqueSocket.h"

namespace platform {

class TListenSocket : public MessageTarget, private IoHandler {
 public:
  using TClientFactory = std::function<std::unique_ptr<TClientSocket>(MessageLoop& loop)>;
  using TClientCreate = std::function<void(TListenSocket& Sender, TClientSocket& Client)>;
  using TClientEvent =
      std::function<void(TListenSocket& Sender, TClientSocket& Client, std::uint16_t Error)>;
  using TSessionClosed = std::function<void(TListenSocket& Sender, std::uint16_t Error)>;
  using TChangeState =
      std::function<void(TListenSocket& Sender, TSocketState OldState, TSocketState NewState)>;

  explicit TListenSocket(MessageLoop& loop);
  // Frees every client, the last first, without raising any event.
  ~TListenSocket() override;

  // Creates the object for each accepted client; a plain TClientSocket when unset.
  TClientFactory ClientClass;
  std::string Banner;
  std::string Proto = "tcp";
  std::string Port;              // decimal text; "0" asks for any free port
  std::string Addr = "0.0.0.0";  // dotted IPv4 text
  // With MaxClients clients (0: no limit) a new connection gets BannerToBusy and a CR LF, if
  // the text is not empty, and is closed at once: no client object, no event.
  int MaxClients = 0;
  std::string BannerToBusy;

  TSocketState State() const { return state_; }
  // The port actually bound while listening (useful after Port "0"); 0 otherwise.
  int BoundPort() const { return bound_port_; }
  // The listening socket, kNoSocket when not listening.
  SocketHandle HSocket() const { return socket_.Get(); }
  // The system's reason for the last failed Listen ("" when the last one succeeded).
  const std::string& LastListenError() const { return last_listen_error_; }

  int ClientCount() const { return static_cast<int>(clients_.size()); }
  TClientSocket& Client(int index) const { return *clients_.at(index); }

  TClientCreate OnClientCreate;
  TClientEvent OnClientConnect;
  TClientEvent OnClientDisconnect;
  TSessionClosed OnSessionClosed;
  TChangeState OnChangeState;

  // Creates, binds and listens (backlog SOMAXCONN). Success raises OnChangeState (wsListening)
  // before returning; failure returns quietly with no event and no change of state.
  void Listen();
  // Closes the listening socket only: clients stay. Raises OnChangeState (wsClosed) and
  // OnSessionClosed before returning; does nothing when not listening.
  void Close();

 protected:
  void HandleMessage(const Message& msg) override;

 private:
  using ClientList = std::vector<std::unique_ptr<TClientSocket>>;

  void HandleIo(std::uint32_t events) override;
  void AcceptPending();
  void AcceptOne(UniqueSocket accepted, const std::string& peer);
  bool ShedOne();
  void PauseAccepting();
  ClientList::iterator FindClient(const TClientSocket* client);
  void ClientClosed(const TClientSocket* client);
  void ChangeState(TSocketState new_state);

  UniqueSocket socket_;
  UniqueSocket spare_;  // released to shed a connection when handles run out
  MessageLoop::TimerId resume_timer_ = 0;
  TSocketState state_ = wsClosed;
  int bound_port_ = 0;
  std::string last_listen_error_;
  ClientList clients_;
};

}  // namespace platform
