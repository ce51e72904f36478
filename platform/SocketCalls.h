// Small socket system calls that more than one socket class needs.
#pragma once

#include <string>

namespace platform {

// Sets SO_LINGER: on with the given time-out in seconds, or off.
void SetLinger(int fd, bool on, int seconds);

// Reads and throws away the bytes that have already arrived (at most a bounded amount), so that
// closing the descriptor does not make the kernel answer the peer with a reset.
void DiscardArrivedBytes(int fd);

// The system's text for an errno value ("Address already in use").
std::string ErrorText(int error);

}  // namespace platform
