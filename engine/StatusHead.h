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

// version + " " + status, then each field as "Name: Value" in the order given, then
// "Connection: close" unless version is exactly "HTTP/1.0" (every answer ends its connection,
// and a later protocol version would otherwise let the client reuse it), then the empty line.
// Every line ends with CR LF.
std::string StatusHead(std::string_view version, std::string_view status,
                       std::span<const THeaderField> fields);
std::string StatusHead(std::string_view version, std::string_view status,
                       std::initializer_list<THeaderField> fields);

}  // namespace engine
