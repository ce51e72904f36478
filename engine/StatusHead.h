// The head of every answer the server builds: status line, header fields, and the empty line.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace engine {

struct THeaderField {
  std::string_view Name;
  std::string_view Value;
};

// version + " " + status, then each field as "Name: Value" in the order given, then the
// connection's fate, then the empty line. Every line ends with CR LF. keeps is the request's
// keep decision, true only for HTTP/1.1 and HTTP/1.0: a kept HTTP/1.1 connection needs no
// line, a kept HTTP/1.0 one ends with "Connection: keep-alive"; a closing HTTP/1.0 answer has
// no line (1.0 closes by default) and every other closing answer ends with "Connection: close",
// so that no later protocol version takes it as reusable.
std::string StatusHead(std::string_view version, std::string_view status,
                       std::span<const THeaderField> fields, bool keeps);
std::string StatusHead(std::string_view version, std::string_view status,
                       std::initializer_list<THeaderField> fields, bool keeps);

}  // namespace engine
