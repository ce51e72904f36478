// The program's own connection class: an HTTP connection that can also collect the body of a
// form posted to the form recorder.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/HttpConnection.h"

namespace app {

class TMyHttpConnection : public engine::THttpConnection {
 public:
  using engine::THttpConnection::THttpConnection;

  // The posted data of the current recorder request followed by a terminating zero byte, so
  // ContentLength + 1 bytes; empty until a recorder request sizes it.
  std::vector<char> PostBuffer;
  // Number of posted bytes received into PostBuffer so far.
  std::int32_t PostReceived = 0;
};

}  // namespace app
