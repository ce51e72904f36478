// The program's own pages: a status and an HTML body, every body line ended by CR LF. The head
// comes from the connection that answers, which decides whether it stays open after the page.
#pragma once

#include <string>
#include <string_view>

#include "engine/HttpConnection.h"

namespace app {

struct THtmlPage {
  std::string_view Status;
  std::string Body;
};

// The page with the server's clock; dateTime is the text shown.
THtmlPage TimePage(std::string_view dateTime);

// The form recorder's confirmation: "first.last@address", the names HTML-escaped.
THtmlPage RecordedPage(std::string_view first, std::string_view last, std::string_view address);

// The same page with the status "500 Internal Server Error", for data that could not be
// recorded.
THtmlPage NotRecordedPage(std::string_view first, std::string_view last, std::string_view address);

// The complete answer to send: the connection's head for an HTML body of the page's length,
// then the body.
std::string PageAnswer(engine::THttpConnection& client, const THtmlPage& page);

// Sends that answer as the connection's reply; the connection owns its stream from here on.
void SendPage(engine::THttpConnection& client, const THtmlPage& page);

}  // namespace app
