#include "engine/StatusHead.h"

namespace engine {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kConnectionClose = "Connection: close\r\n";

}  // namespace

std::string StatusHead(std::string_view version, std::string_view status,
                       std::span<const THeaderField> fields) {
  const bool closes = version != "HTTP/1.0";
  std::size_t size = version.size() + 1 + status.size() + 2 * kCrLf.size();
  for (const THeaderField& field : fields) size += field.Name.size() + field.Value.size() + 4;
  if (closes) size += kConnectionClose.size();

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
  if (closes) head += kConnectionClose;
  head += kCrLf;
  return head;
}

std::string StatusHead(std::string_view version, std::string_view status,
                       std::initializer_list<THeaderField> fields) {
  return StatusHead(version, status, std::span<const THeaderField>(fields.begin(), fields.size()));
}

}  // namespace engine
