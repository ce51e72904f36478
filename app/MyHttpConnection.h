// The program's own connection class: an HTTP connection that can also collect the body of a
// form posted to the form recorder.
#pragma once

#include <string>

#include "app/WaitingLines.h"
#include "engine/HttpConnection.h"

namespace app {

class TMyHttpConnection : public engine::THttpConnection {
 public:
  using engine::THttpConnection::THttpConnection;

  // The posted data of the current recorder request received so far. It grows with the bytes
  // that arrive, never by the declared length in advance.
  std::string PostData;
  // Where the request's "Data: '" line waits for the display, so that a later one replaces it.
  TWaitingLines::TTicket DataLine;
};

}  // namespace app
