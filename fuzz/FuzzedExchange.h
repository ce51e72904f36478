// One fuzzed exchange with a connection over a socket pair on the platform loop: the input's
// trailer says how the bytes are cut and how the client ends; the client sends, reads what comes
// back, and finally goes, after which the connection must have ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LineSocket.h"
#include "platform/MessageLoop.h"

namespace fuzzing {

// The input less its trailer, read from the end: the last byte holds the number of cuts (low
// three bits), whether the client shuts down its sending before the answer is judged (bit 3)
// and one more flag for the target (bit 4); the bytes before it give the length of each piece
// but the last (1..256).
struct FuzzedInput {
  std::string_view bytes;
  std::vector<std::size_t> pieces;
  bool shut_down_first = false;
  bool flag = false;
};

// Splits the input; false for an empty one.
bool ReadFuzzedInput(const std::uint8_t* data, std::size_t size, FuzzedInput& input);

class FuzzedExchange {
 public:
  // Makes the socket pair and gives its server end to the connection (which owns it then).
  FuzzedExchange(platform::MessageLoop& loop, platform::TCustomLineSocket& connection);
  // Closes the client end if it is still open.
  ~FuzzedExchange();
  FuzzedExchange(const FuzzedExchange&) = delete;
  FuzzedExchange& operator=(const FuzzedExchange&) = delete;

  // Sends the bytes in the input's pieces, driving the loop after each, then shuts down the
  // client's sending when the input asks for it.
  void Send(std::string_view bytes, const FuzzedInput& input);
  // What the connection has sent so far.
  const std::string& Received() const { return received_; }
  // Aborts with a report unless Received() is well-formed answers or nothing; heads[i] tells
  // whether answer i is one to HEAD.
  void CheckAnswers(const std::vector<bool>& heads) const;
  // The client goes altogether; the connection must end (no descriptor is kept).
  void CloseAndCheckEnded();

 private:
  void SendAll(std::string_view bytes);
  void RunUntilIdle();

  platform::MessageLoop& loop_;
  platform::TCustomLineSocket& connection_;
  int client_ = -1;
  std::string received_;
};

}  // namespace fuzzing
