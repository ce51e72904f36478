/*
 * Assembles an answer's head in one string. StatusHead measures the exact length first and
 * reserves it, so the appends never reallocate. The initializer_list overload forwards to the span
 * one.
 */
#include "engine/StatusHead.h"

#include <cassert>

namespace engine {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The line that tells the connection's fate, or none.
std::string_view ConnectionLine(std::string_view version, bool keeps) {
  const bool http10 = version == "HTTP/1.0";
  assert(!keeps || http10 || version == "HTTP/1.1");
  // A kept HTTP/1.1 answer gets "" (1.1 keeps by default).
  if (keeps) return http10 ? "Connection: keep-alive\r\n" : "";
  return http10 ? "" : "Connection: close\r\n";
}

}  // namespace

std::string StatusHead(std::string_view version, std::string_view status,
                       std::span<const THeaderField> fields, bool keeps) {
  const std::string_view connection = ConnectionLine(version, keeps);
  // One for the blank after the version, and two CR LFs for the status line and the final empty
  // line. Each field adds ": " and CR LF, the 4 below. Example: "HTTP/1.1", "200 OK", no fields,
  // kept: 8+1+6+4+0 = 19.
  std::size_t size = version.size() + 1 + status.size() + 2 * kCrLf.size() + connection.size();
  for (const THeaderField& field : fields) size += field.Name.size() + field.Value.size() + 4;

  std::string head;
  head.reserve(size);
  head += version;
  head += ' ';
  head += status;
  head += kCrLf;
  for (const THeaderField& field : fields) {
    head += field.Name;
    head += ": ";
    head += field.Value;
    head += kCrLf;
  }
  head += connection;
  head += kCrLf;
  return head;
}

std::string StatusHead(std::string_view version, std::string_view status,
                       std::initializer_list<THeaderField> fields, bool keeps) {
  return StatusHead(version, status, std::span<const THeaderField>(fields.begin(), fields.size()),
                    keeps);
}

}  // namespace engine
