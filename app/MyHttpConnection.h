// The program's own connection class: an HTTP connection that can also collect the body of a
// form posted to the form recorder, piece by piece as it arrives, and answer it.
#pragma once

#include <string>

#include "app/BuiltInPages.h"
#include "app/WaitingLines.h"
#include "engine/HttpConnection.h"

namespace app {

class TMyHttpConnection;

// What the window does with a recorder request's body while it arrives.
class TPostedDataHandler {
 public:
  // More of the body has arrived: PostData has grown.
  virtual void ShowDataLine(TMyHttpConnection& client) = 0;
  // The body is whole, at its declared length; the handler answers with AnswerPostedData.
  virtual void RecordFormData(TMyHttpConnection& client) = 0;

 protected:
  ~TPostedDataHandler() = default;
};

class TMyHttpConnection : public engine::THttpConnection {
 public:
  using engine::THttpConnection::THttpConnection;

  // Takes the request's body from here on as raw bytes, those that came with the header too.
  void AcceptPostedData();
  // Takes what has arrived of the body, up to its declared length, and tells the handler;
  // bytes beyond that length are dropped unseen.
  void ReceivePostedData(TPostedDataHandler& handler);
  // Sends the page that answers the whole body.
  void AnswerPostedData(const THtmlPage& page);

  // The posted data of the current recorder request received so far. It grows with the bytes
  // that arrive, never by the declared length in advance.
  std::string PostData;
  // Where the request's "Data: '" line waits for the display, so that a later one replaces it.
  TWaitingLines::TTicket DataLine;
};

}  // namespace app
