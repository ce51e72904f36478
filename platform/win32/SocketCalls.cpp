/*
 * Maps the platform socket calls onto Winsock: handles pass between SocketHandle and SOCKET, with
 * INVALID_SOCKET becoming kNoSocket, and each call that can come first starts Winsock once.
 * Listening sockets are bound exclusively and made non-blocking; accepted and connected sockets
 * are made non-blocking and not inheritable. Receiving and sending cap each call at 1 GiB and keep
 * would-block out of the reported error. Linger stays off, so whether sent data has settled is
 * judged by draining the peer's bytes until it ends.
 */
#include "platform/SocketCalls.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <algorithm>

namespace platform {

namespace {

SOCKET Native(SocketHandle socket) {
  return static_cast<SOCKET>(socket);
}

SocketHandle Handle(SOCKET socket) {
  // kNoSocket stands for INVALID_SOCKET on the platform side, so callers never compare against the
  // Winsock value.
  return socket == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(socket);
}

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = "";
  if (address.sin_family == AF_INET) {
    // Any family other than AF_INET, or a failed conversion, leaves the text empty.
    inet_ntop(AF_INET, const_cast<in_addr*>(&address.sin_addr), text, sizeof text);
  }
  return text;
}

// Winsock is started once for the process, before the first socket call, and left running.
void StartWinsock() {
  // A function-local static runs the lambda once, even when threads race to it; a failed start is
  // not reported here.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

void SetNonBlocking(SOCKET socket) {
  u_long on = 1;
  // A nonzero FIONBIO value makes the socket non-blocking; the result is not checked.
  ioctlsocket(socket, FIONBIO, &on);
}

}  // namespace

const int kErrorConnectionAborted = WSAECONNABORTED;

std::optional<std::uint32_t> ParseIPv4(const std::string& text) {
  StartWinsock();
  in_addr address{};
  // Only a full dotted-decimal address converts; the value is in network byte order, as
  // OpenListeningSocket takes it.
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return address.s_addr;
}

// address is in network byte order and port in host order; port 0 lets the system choose, which
// BoundPortOf then reads.
SocketHandle OpenListeningSocket(std::uint32_t address, std::uint16_t port, int& error) {
  StartWinsock();
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = address;
  where.sin_port = htons(port);
  const SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) {
    error = WSAGetLastError();
    return kNoSocket;
  }
  // Exclusive: on Windows SO_REUSEADDR would let another program take the same port.
  const BOOL on = TRUE;
  // A failure at any of the three steps reports that step's error and closes the socket, so no
  // half-set-up socket is returned.
  if (setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                 sizeof on) != 0 ||
      bind(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
      listen(socket, SOMAXCONN) != 0) {
    error = WSAGetLastError();
    closesocket(socket);
    return kNoSocket;
  }
  SetNonBlocking(socket);
  return Handle(socket);
}

int BoundPortOf(SocketHandle socket) {
  sockaddr_in bound{};
  int len = sizeof bound;
  // 0 means the bound port could not be read.
  if (getsockname(Native(socket), reinterpret_cast<sockaddr*>(&bound), &len) != 0) return 0;
  return ntohs(bound.sin_port);
}

SocketHandle AcceptConnection(SocketHandle listener, std::string& peer, AcceptFailure& failure) {
  sockaddr_in address{};
  int len = sizeof address;
  const SOCKET socket = accept(Native(listener), reinterpret_cast<sockaddr*>(&address), &len);
  if (socket != INVALID_SOCKET) {
    // An accepted socket inherits the listener's asynchronous selection; the watch sets its own.
    WSAAsyncSelect(socket, nullptr, 0, 0);
    SetNonBlocking(socket);
    // Accepted sockets are inheritable by default, unlike listeners created with
    // WSA_FLAG_NO_HANDLE_INHERIT.
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    peer = AddressText(address);
    return Handle(socket);
  }
  // Only kNothingWaiting means the queue is empty; kTryAgain marks a failure of that one
  // connection, so the next accept may succeed at once.
  switch (WSAGetLastError()) {
    case WSAEINTR:
    case WSAECONNRESET:  // the peer gave up before we took it
      failure = AcceptFailure::kTryAgain;
      break;
    case WSAEWOULDBLOCK:
      failure = AcceptFailure::kNothingWaiting;
      break;
    case WSAEMFILE:
      failure = AcceptFailure::kOutOfHandles;
      break;
    default:  // WSAENOBUFS and the rest
      failure = AcceptFailure::kOutOfResources;
      break;
  }
  return kNoSocket;
}

SocketHandle OpenSpareHandle() {
  StartWinsock();
  // An unbound socket, or kNoSocket when none can be made.
  return Handle(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                           WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
}

void PrepareConnected(SocketHandle socket) {
  SetNonBlocking(Native(socket));
  SetHandleInformation(reinterpret_cast<HANDLE>(Native(socket)), HANDLE_FLAG_INHERIT, 0);
}

std::string PeerAddressText(SocketHandle socket) {
  sockaddr_in peer{};
  int len = sizeof peer;
  if (getpeername(Native(socket), reinterpret_cast<sockaddr*>(&peer), &len) != 0) return {};
  return AddressText(peer);
}

int PendingError(SocketHandle socket) {
  int error = 0;
  int len = sizeof error;
  // If getsockopt fails, error stays 0, which reads as no pending error.
  getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len);
  return error;
}

std::ptrdiff_t ReceiveSome(SocketHandle socket, char* buffer, std::size_t len, int& error) {
  // recv takes an int length; capping at 1 << 30 keeps the cast in range, e.g. a 3 GiB buffer is
  // filled at most 1 GiB per call.
  const int want = static_cast<int>(std::min<std::size_t>(len, 1 << 30));
  const int n = recv(Native(socket), buffer, want, 0);
  error = 0;
  // -1 with error 0 means nothing has arrived yet; a return of 0 means the peer ended its sending.
  if (n == SOCKET_ERROR) {
    const int code = WSAGetLastError();
    if (code != WSAEWOULDBLOCK) error = code;
    return -1;
  }
  return n;
}

std::ptrdiff_t SendSome(SocketHandle socket, const char* data, std::size_t len, int& error) {
  const int want = static_cast<int>(std::min<std::size_t>(len, 1 << 30));
  const int n = send(Native(socket), data, want, 0);
  error = 0;
  if (n != SOCKET_ERROR) return n;
  const int code = WSAGetLastError();
  // Unlike ReceiveSome, would-block returns 0 here, so -1 always carries an error.
  if (code == WSAEWOULDBLOCK) return 0;
  error = code;
  return -1;
}

void ShutdownSocket(SocketHandle socket, TShutdownHow how) {
  shutdown(Native(socket), how);
}

void CloseSocket(SocketHandle socket) {
  closesocket(Native(socket));
}

// Both arguments are ignored: every call turns linger off.
void SetLinger(SocketHandle socket, bool, int) {
  // The system's linger stays off: closing returns at once and the system sends what is left
  // in the background; the LingeringCloser keeps a socket open while the peer still reads.
  const linger option{0, 0};
  setsockopt(Native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&option),
             sizeof option);
}

void SetNoDelay(SocketHandle socket) {
  const BOOL on = TRUE;
  setsockopt(Native(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
             sizeof on);
}

bool SendsWithoutDelay(SocketHandle socket) {
  BOOL on = FALSE;
  int len = sizeof on;
  return getsockopt(Native(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&on), &len) ==
             0 &&
         on != FALSE;
}

void SetLingerOffForClose(SocketHandle) {
  // Never on: see SetLinger.
}

bool SentDataSettled(SocketHandle socket) {
  // The system does not tell what is unacknowledged: the peer's end means it has read what it
  // wanted.
  return DiscardArrivedBytes(socket);
}

bool DiscardArrivedBytes(SocketHandle socket) {
  // Bounded: a peer that keeps sending must not hold the thread here.
  constexpr int kMaxReads = 16;
  char scrap[16384];
  // At most 16 reads of 16384 bytes, 256 KiB per call; true on the peer's end or a hard error,
  // false when nothing is waiting or the reads ran out.
  for (int i = 0; i < kMaxReads; ++i) {
    const int n = recv(Native(socket), scrap, sizeof scrap, 0);
    if (n == 0) return true;  // the peer has ended its sending
    if (n == SOCKET_ERROR) return WSAGetLastError() != WSAEWOULDBLOCK;
  }
  return false;
}

std::string ErrorText(int error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // length excludes the terminating zero; when the lookup fails text stays null and length is 0,
  // giving an empty string.
  std::string result(text ? text : "", length);
  LocalFree(text);
  // Trailing line breaks, spaces and periods go, so a system message ending in ".\r\n" loses all
  // three.
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                             result.back() == ' ' || result.back() == '.')) {
    result.pop_back();
  }
  // With no system text, e.g. 10054 gives "Error 10054".
  return result.empty() ? "Error " + std::to_string(error) : result;
}

}  // namespace platform
