/*
 * Builds the program's own HTML pages and sends them. TimePage and the two form pages all start
 * with the same head, and FormDataPage HTML-escapes the two names around the "." and "@".
 * PageAnswer asks the connection for a head that carries the HTML content type and the body's byte
 * length, then appends the body. SendPage hands that answer to the connection as a memory stream
 * and has it reply.
 */
#include "app/BuiltInPages.h"

#include <memory>

#include "engine/HtmlEscape.h"
#include "platform/MemoryStream.h"

namespace app {

namespace {

// Every page opens with this line, so each page has the same title.
constexpr std::string_view kPageHead = "<HTML><HEAD><TITLE>Corvalis</TITLE></HEAD>\r\n";

// The form recorder's page: a heading, then "first.last@address" on the closing line.
THtmlPage FormDataPage(std::string_view status, std::string_view heading, std::string_view first,
                       std::string_view last, std::string_view address) {
  std::string body(kPageHead);
  body += "<BODY><H2>";
  body += heading;
  body += "</H2>\r\n<P>";
  engine::AppendHtmlEscaped(body, first);
  body += '.';
  engine::AppendHtmlEscaped(body, last);
  body += '@';
  body += address;
  body += "</P></BODY></HTML>\r\n";
  return {status, std::move(body)};
}

}  // namespace

THtmlPage TimePage(std::string_view dateTime) {
  std::string body(kPageHead);
  body += "<BODY><H2>Time at server side:</H2>\r\n<P>";
  body += dateTime;
  body += "</P>\r\n</BODY></HTML>\r\n";
  return {"200 OK", std::move(body)};
}

THtmlPage RecordedPage(std::string_view first, std::string_view last, std::string_view address) {
  return FormDataPage("200 OK", "Your data has been recorded:", first, last, address);
}

THtmlPage NotRecordedPage(std::string_view first, std::string_view last, std::string_view address) {
  return FormDataPage("500 Internal Server Error", "Your data could not be recorded:", first, last,
                      address);
}

std::string PageAnswer(engine::THttpConnection& client, const THtmlPage& page) {
  // The length counts bytes, so each CR LF adds two: a body of "ab\r\n" gives "Content-Length: 4".
  std::string answer = client.AnswerHead(
      page.Status,
      {{"Content-Type", "text/html"}, {"Content-Length", std::to_string(page.Body.size())}});
  answer += page.Body;
  return answer;
}

void SendPage(engine::THttpConnection& client, const THtmlPage& page) {
  auto stream = std::make_unique<platform::TMemoryStream>();
  stream->Append(PageAnswer(client, page));
  // Rewound after the append so that the connection reads the reply from its first byte.
  stream->Rewind();
  client.ReplyStream = std::move(stream);
  client.ReplyWithStream();
}

}  // namespace app
