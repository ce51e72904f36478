#include "engine/KeepDecision.h"

#include <cassert>
#include <cstdint>
#include <optional>

#include "engine/ByteRange.h"
#include "platform/AsciiText.h"
#include "platform/IntegerText.h"

namespace engine {

namespace {

using platform::EqualsIgnoringAsciiCase;

// The value of a header line named name (its colon included), or nothing for another line.
// Read as the connection's own header recognition reads it: the name at the line's start, the
// blanks after the colon skipped, the rest kept.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view name) {
  if (!EqualsIgnoringAsciiCase(line.substr(0, name.size()), name)) return std::nullopt;
  std::string_view value = line.substr(name.size());
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return value;
}

// True when a comma-separated list holds token, compared ignoring ASCII case; blanks and tabs
// around each token are dropped.
bool ListHoldsToken(std::string_view list, std::string_view token) {
  while (true) {
    const std::size_t comma = list.find(',');
    if (EqualsIgnoringAsciiCase(platform::TrimBlanksAndTabs(list.substr(0, comma)), token))
      return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

bool AsksToClose(std::span<const std::string> lines) {
  for (const std::string& line : lines) {
    const auto value = ValueOf(line, "Connection:");
    if (value && ListHoldsToken(*value, "close")) return true;
  }
  return false;
}

// True when the body, if any, ends where the connection expects it to: no Transfer-Encoding,
// every Content-Length line gives the same valid number, and only POST has one above 0.
bool BodyIsPlaceable(std::string_view method, std::span<const std::string> lines) {
  std::optional<std::int32_t> length;
  for (const std::string& line : lines) {
    if (ValueOf(line, "Transfer-Encoding:")) return false;
    const auto value = ValueOf(line, "Content-Length:");
    if (!value) continue;
    std::int32_t parsed;
    if (!platform::ParseInteger32(*value, parsed) || parsed < 0) return false;
    if (length && *length != parsed) return false;
    length = parsed;
  }
  return method == "POST" || length.value_or(0) == 0;
}

}  // namespace

bool RequestKeepsConnection(const TKeepQuestion& request) {
  assert(request.Number >= 1);
  if (request.Number >= kMaxRequestsPerConnection) return false;
  if (!BodyIsPlaceable(request.Method, request.HeaderLines)) return false;
  if (request.Version == "HTTP/1.1") return !AsksToClose(request.HeaderLines);
  if (request.Version == "HTTP/1.0")
    return EqualsIgnoringAsciiCase(request.HdrConnection, "Keep-Alive");
  return false;
}

}  // namespace engine
