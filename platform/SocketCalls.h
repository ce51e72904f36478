// The socket system calls of the socket classes, one backend per system. Every call is
// non-blocking; error codes are the system's (errno on Linux, WSAGetLastError() on Windows)
// and ErrorText() reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/SocketTypes.h"

namespace platform {

// The code of a connection aborted by this side (Abort()).
extern const int kErrorConnectionAborted;

// The address part of a dotted IPv4 text, in network byte order; none for another text.
std::optional<std::uint32_t> ParseIPv4(const std::string& text);

// A new non-blocking TCP socket bound to address:port (0: any free port) and listening, or
// kNoSocket with error set.
SocketHandle OpenListeningSocket(std::uint32_t address, std::uint16_t port, int& error);
// The local port of a bound socket; 0 when it cannot be had.
int BoundPortOf(SocketHandle socket);

// Why an accept gave nothing.
enum class AcceptFailure {
  kNothingWaiting,  // no connection waits
  kTryAgain,        // this one went away (or was refused) before it was taken
  kOutOfHandles,    // the process or system has no handle left for it
  kOutOfResources,  // out of memory or buffers
};
// Takes a waiting connection, non-blocking, with its peer's address text; kNoSocket and the
// reason when there is none.
SocketHandle AcceptConnection(SocketHandle listener, std::string& peer, AcceptFailure& failure);
// A handle held in reserve; closing it leaves room to take one connection and shed it.
SocketHandle OpenSpareHandle();

// Makes a connected socket of unknown origin non-blocking (and not inherited by children).
void PrepareConnected(SocketHandle socket);
// The peer's dotted IPv4 address text; "" when it cannot be had.
std::string PeerAddressText(SocketHandle socket);
// The pending error of a socket, 0 when none.
int PendingError(SocketHandle socket);

// A non-blocking receive: the count received, 0 at the end of the stream, or -1 with error 0
// when nothing is there yet and the code otherwise.
std::ptrdiff_t ReceiveSome(SocketHandle socket, char* buffer, std::size_t len, int& error);
// A non-blocking send that never raises a signal: the count taken (0 when the kernel has no
// room), or -1 with the code of the failure.
std::ptrdiff_t SendSome(SocketHandle socket, const char* data, std::size_t len, int& error);
void ShutdownSocket(SocketHandle socket, TShutdownHow how);
void CloseSocket(SocketHandle socket);

// Sets SO_LINGER: on with the given time-out in seconds, or off. Windows keeps the system's
// own linger off (closing a non-blocking socket with it on fails): there the LingeringCloser
// alone does the waiting.
void SetLinger(SocketHandle socket, bool on, int seconds);
// Sets TCP_NODELAY. The socket's owner gathers what it sends and writes it in large pieces, so
// waiting for the peer's acknowledgement before sending a small rest only delays the end of an
// answer: up to 40 ms, the peer's delayed acknowledgement, on a connection kept for more.
void SetNoDelay(SocketHandle socket);
// True when TCP_NODELAY is set.
bool SendsWithoutDelay(SocketHandle socket);
// Turns SO_LINGER off for a socket about to be closed, so that closing never blocks; one
// call, which leaves the old time-out in place.
void SetLingerOffForClose(SocketHandle socket);
// True when closing can no longer destroy sent data on its way. Linux: the kernel holds no
// unacknowledged data (or cannot tell). Windows, which does not tell: the peer has ended its
// sending or the connection failed, so it has read what it wanted.
bool SentDataSettled(SocketHandle socket);
// Reads and throws away the bytes that have already arrived (at most a bounded amount), so that
// closing the socket does not make the system answer the peer with a reset. True when the
// peer's end of stream or an error was found: nothing more will arrive.
bool DiscardArrivedBytes(SocketHandle socket);

// The system's text for an error code ("Address already in use").
std::string ErrorText(int error);

}  // namespace platform
