// The complete answers of the program's own pages, ready to be sent as a stream: status line,
// header lines, an empty line and the body, every line ended by CR LF.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The page with the server's clock; dateTime is the text shown.
std::string TimePageAnswer(std::string_view version, std::string_view dateTime);

// The form recorder's confirmation: "first.last@address", the names HTML-escaped.
std::string RecordedPageAnswer(std::string_view version, std::string_view first,
                               std::string_view last, std::string_view address);

// The same page with the status "500 Internal Server Error", for data that could not be
// recorded.
std::string NotRecordedPageAnswer(std::string_view version, std::string_view first,
                                  std::string_view last, std::string_view address);

}  // namespace app
