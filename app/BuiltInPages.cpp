#include "app/BuiltInPages.h"

#include "engine/HtmlEscape.h"
#include "engine/StatusHead.h"

namespace app {

namespace {

constexpr std::string_view kPageHead = "<HTML><HEAD><TITLE>Corvalis</TITLE></HEAD>\r\n";

// The head for an HTML body, then the body.
std::string HtmlAnswer(std::string_view version, std::string_view status, std::string_view body) {
  std::string answer = engine::StatusHead(
      version, status,
      {{"Content-Type", "text/html"}, {"Content-Length", std::to_string(body.size())}});
  answer += body;
  return answer;
}

// The form recorder's page: a heading, then "first.last@address" on the closing line.
std::string FormDataAnswer(std::string_view version, std::string_view status,
                           std::string_view heading, std::string_view first, std::string_view last,
                           std::string_view address) {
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
  return HtmlAnswer(version, status, body);
}

}  // namespace

std::string TimePageAnswer(std::string_view version, std::string_view dateTime) {
  std::string body(kPageHead);
  body += "<BODY><H2>Time at server side:</H2>\r\n<P>";
  body += dateTime;
  body += "</P>\r\n</BODY></HTML>\r\n";
  return HtmlAnswer(version, "200 OK", body);
}

std::string RecordedPageAnswer(std::string_view version, std::string_view first,
                               std::string_view last, std::string_view address) {
  return FormDataAnswer(version, "200 OK", "Your data has been recorded:", first, last, address);
}

std::string NotRecordedPageAnswer(std::string_view version, std::string_view first,
                                  std::string_view last, std::string_view address) {
  return FormDataAnswer(version, "500 Internal Server Error",
                        "Your data could not be recorded:", first, last, address);
}

}  // namespace app
