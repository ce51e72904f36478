#include "platform/ListenSocket.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "platform/SocketCalls.h"

namespace platform {

namespace {

// Accepts per wake-up: a flood of new connections must not starve those already served.
constexpr int kMaxAcceptsPerWakeUp = 64;
// How long accepting rests when the system cannot take a connection at all.
constexpr std::chrono::milliseconds kAcceptPause{100};

UniqueSocket OpenSpare() {
  return UniqueSocket(OpenSpareHandle());
}

// Reads a decimal port 0..65535; false for anything else.
bool ParsePort(const std::string& text, std::uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

bool IsTcp(const std::string& proto) {
  return proto.size() == 3 && std::equal(proto.begin(), proto.end(), "tcp",
                                         [](char a, char b) { return (a | 0x20) == b; });
}

// Creates, binds and starts a listening socket; on failure returns none and sets error.
UniqueSocket OpenListener(const std::string& proto, const std::string& addr,
                          const std::string& port_text, std::string& error) {
  std::uint16_t port = 0;
  if (!IsTcp(proto)) {
    error = "Unsupported protocol \"" + proto + "\"";
    return {};
  }
  if (!ParsePort(port_text, port)) {
    error = "Invalid port \"" + port_text + "\": a number from 0 to 65535 is needed";
    return {};
  }
  const std::optional<std::uint32_t> address = ParseIPv4(addr);
  if (!address) {
    error = "Invalid address \"" + addr + "\": a dotted IPv4 address is needed";
    return {};
  }
  int code = 0;
  UniqueSocket socket(OpenListeningSocket(*address, port, code));
  if (!socket) error = ErrorText(code);
  return socket;
}

}  // namespace

TListenSocket::TListenSocket(MessageLoop& loop) : MessageTarget(loop) {}

TListenSocket::~TListenSocket() {
  while (!clients_.empty()) clients_.pop_back();
  Loop().CancelTimer(resume_timer_);
  if (socket_) Loop().Unwatch(socket_.Get());
}

void TListenSocket::Listen() {
  if (socket_) return;
  std::string error;
  UniqueSocket socket = OpenListener(Proto, Addr, Port, error);
  if (!socket) {
    last_listen_error_ = error;
    return;
  }
  Loop().Watch(socket.Get(), kIoRead, *this);
  socket_ = std::move(socket);
  spare_ = OpenSpare();
  bound_port_ = BoundPortOf(socket_.Get());
  last_listen_error_.clear();
  ChangeState(wsListening);
}

void TListenSocket::Close() {
  if (!socket_) return;
  Loop().Unwatch(socket_.Get());
  Loop().CancelTimer(std::exchange(resume_timer_, 0));
  socket_.Reset();
  spare_.Reset();
  bound_port_ = 0;
  std::exception_ptr failure;
  try {
    ChangeState(wsClosed);
  } catch (...) {
    failure = std::current_exception();
  }
  if (OnSessionClosed) OnSessionClosed(*this, 0);
  if (failure) std::rethrow_exception(failure);
}

void TListenSocket::ChangeState(TSocketState new_state) {
  const TSocketState old_state = std::exchange(state_, new_state);
  if (OnChangeState) OnChangeState(*this, old_state, new_state);
}

void TListenSocket::HandleIo(std::uint32_t) {
  AcceptPending();
}

void TListenSocket::AcceptPending() {
  for (int i = 0; i < kMaxAcceptsPerWakeUp && socket_; ++i) {
    std::string peer;
    AcceptFailure failure = AcceptFailure::kNothingWaiting;
    const SocketHandle accepted = AcceptConnection(socket_.Get(), peer, failure);
    if (accepted != kNoSocket) {
      AcceptOne(UniqueSocket(accepted), peer);
      continue;
    }
    switch (failure) {
      case AcceptFailure::kTryAgain:
        continue;
      case AcceptFailure::kNothingWaiting:
        return;
      case AcceptFailure::kOutOfHandles:
        if (ShedOne()) continue;
        PauseAccepting();
        return;
      case AcceptFailure::kOutOfResources:  // rest rather than spin
        PauseAccepting();
        return;
    }
  }
}

// Accepts one connection: creates its client object (last in the list), raises
// OnClientCreate, gives it the Banner, attaches the descriptor, raises OnClientConnect and
// sends the banner. A handler's exception aborts that client.
void TListenSocket::AcceptOne(UniqueSocket accepted, const std::string& peer) {
  if (MaxClients > 0 && ClientCount() >= MaxClients) {
    if (!BannerToBusy.empty()) {
      const std::string busy = BannerToBusy + "\r\n";
      int error;
      SendSome(accepted.Get(), busy.data(), busy.size(), error);
    }
    DiscardArrivedBytes(accepted.Get());
    return;
  }
  TClientSocket* client = nullptr;
  try {
    std::unique_ptr<TClientSocket> created =
        ClientClass ? ClientClass(Loop()) : std::make_unique<TClientSocket>(Loop());
    if (!created) return;
    created->owner_ = this;
    client = created.get();
    clients_.push_back(std::move(created));
    if (OnClientCreate) OnClientCreate(*this, *client);
    client->Banner = Banner;
    client->Attach(accepted.Get(), peer);
    accepted.Release();
    if (OnClientConnect) OnClientConnect(*this, *client, 0);
    if (FindClient(client) != clients_.end() && client->State() == wsConnected &&
        !client->Banner.empty()) {
      client->SendStr(client->Banner + client->LineEnd);
    }
  } catch (...) {
    if (!client) return;
    if (client->HSocket() == accepted.Get()) accepted.Release();  // Attach took it after all
    if (client->State() == wsConnected) {
      try {
        client->Abort();  // its end notice frees it
      } catch (...) {
      }
    } else if (auto it = FindClient(client); it != clients_.end()) {
      clients_.erase(it);  // never connected: nobody was told of it
    }
  }
}

// Out of handles: frees the spare one to take the oldest waiting connection and close it at
// once, so the peer is told instead of waiting; then takes the spare again.
bool TListenSocket::ShedOne() {
  if (!spare_) {
    spare_ = OpenSpare();
    return false;
  }
  spare_.Reset();
  std::string peer;
  AcceptFailure failure;
  UniqueSocket shed(AcceptConnection(socket_.Get(), peer, failure));
  const bool done = static_cast<bool>(shed);
  shed.Reset();
  spare_ = OpenSpare();
  return done;
}

// Stops watching the listening socket for a moment, so that a failing accept cannot spin.
void TListenSocket::PauseAccepting() {
  if (resume_timer_ != 0) return;
  Loop().ModifyWatch(socket_.Get(), 0);
  resume_timer_ = Loop().AddTimer(kAcceptPause, [this] {
    resume_timer_ = 0;
    if (!spare_) spare_ = OpenSpare();
    if (socket_) Loop().ModifyWatch(socket_.Get(), kIoRead);
  });
}

// Finds a client from the end of the list: the connections that come and go are the newest.
TListenSocket::ClientList::iterator TListenSocket::FindClient(const TClientSocket* client) {
  auto it = std::find_if(clients_.rbegin(), clients_.rend(),
                         [client](const auto& owned) { return owned.get() == client; });
  return it == clients_.rend() ? clients_.end() : std::next(it).base();
}

void TListenSocket::HandleMessage(const Message& msg) {
  if (msg.Msg == WM_SOCKET_CLIENT_CLOSED) {
    ClientClosed(reinterpret_cast<const TClientSocket*>(msg.LParam));
  }
}

// A client's session has ended: OnClientDisconnect while it is still counted, then free it.
void TListenSocket::ClientClosed(const TClientSocket* client) {
  auto it = FindClient(client);
  if (it == clients_.end()) return;
  try {
    if (OnClientDisconnect) OnClientDisconnect(*this, **it, 0);
  } catch (...) {
    // The client is freed all the same; nothing else depends on the handler.
  }
  it = FindClient(client);
  if (it != clients_.end()) clients_.erase(it);
}

}  // namespace platform
