// The few socket calls that the tests' own clients need beyond the platform layer's, one
// backend per system. Failures throw std::runtime_error.
#pragma once

#include "platform/MessageLoop.h"
#include "platform/SocketCalls.h"

namespace testing_support {

// A TCP connection to 127.0.0.1:port, connected and non-blocking; a receive buffer size other
// than 0 makes a slow reader's window small.
platform::SocketHandle ConnectLoopback(int port, int receive_buffer = 0);
// A listening socket on 127.0.0.1 (any free port, set in port).
platform::SocketHandle ListenLoopback(int& port);
// Takes the next connection, waiting until it is there.
platform::SocketHandle AcceptWaiting(platform::SocketHandle listener);
// Waits up to ms for room to send, or for something to read; false when nothing came.
bool WaitWritable(platform::SocketHandle socket, int ms);
bool WaitReadable(platform::SocketHandle socket, int ms);
// Waits up to ms for the loop to have work (its descriptor, or a message of the thread).
void WaitForLoopWork(platform::MessageLoop& loop, int ms);
// True when the loop has work waiting now.
bool LoopHasWork(platform::MessageLoop& loop);

}  // namespace testing_support
