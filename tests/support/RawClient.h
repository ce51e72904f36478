// A plain TCP client for tests: sends exact bytes and collects everything the server sends
// until it ends its sending. Reads never block, so the server's loop can run on the same thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/MessageLoop.h"
#include "platform/SocketTypes.h"

namespace testing_support {

class RawClient {
 public:
  // Connects to 127.0.0.1:port; the server accepts it once its loop runs.
  explicit RawClient(int port);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  void Send(std::string_view bytes);
  void ShutdownSend();
  void Close();

  // Takes what has arrived without waiting; true once the server has ended its sending.
  bool Poll();
  const std::string& Received() const { return received_; }
  bool Ended() const { return ended_; }
  // True when the end was a reset rather than the server's orderly end of its sending.
  bool WasReset() const { return reset_; }
  platform::SocketHandle Fd() const { return socket_; }

 private:
  platform::SocketHandle socket_ = platform::kNoSocket;
  std::string received_;
  bool ended_ = false;
  bool reset_ = false;
};

// Runs the loop until done() holds or the time limit passes; returns done().
bool RunLoopUntil(platform::MessageLoop& loop, const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs the loop until no message is posted and no watched descriptor is ready.
void RunLoopUntilIdle(platform::MessageLoop& loop);

// Sends bytes without blocking while the loop runs, for more than the socket buffers hold;
// returns false when they could not all be sent in time.
bool SendWhileRunning(platform::MessageLoop& loop, RawClient& client, std::string_view bytes);

// Runs the loop until the client has received everything and the server ended its sending;
// returns the bytes received.
std::string ReadToEnd(platform::MessageLoop& loop, RawClient& client);

}  // namespace testing_support
