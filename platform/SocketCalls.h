// Small socket system calls that more than one socket class needs.
#pragma once

#include <netinet/in.h>

#include <string>

namespace platform {

// The dotted decimal text of an IPv4 address; "" for another family.
std::string AddressText(const sockaddr_in& address);

// Sets SO_LINGER: on with the given time-out in seconds, or off.
void SetLinger(int fd, bool on, int seconds);

// Turns SO_LINGER off for a descriptor about to be closed, so that closing never blocks; one
// call, which leaves the old time-out in place.
void SetLingerOffForClose(int fd);

// True when the kernel holds no more unacknowledged data of the socket (or cannot tell).
bool SendQueueEmpty(int fd);

// Reads and throws away the bytes that have already arrived (at most a bounded amount), so that
// closing the descriptor does not make the kernel answer the peer with a reset. True when the
// peer's end of stream or an error was found: nothing more will arrive.
bool DiscardArrivedBytes(int fd);

// The system's text for an errno value ("Address already in use").
std::string ErrorText(int error);

}  // namespace platform
