#include "engine/ContentType.h"

#include "platform/AsciiText.h"

#include <array>
#include <cstddef>

namespace engine {
namespace {

struct ContentTypeRow {
  std::string_view extension;
  std::string_view contentType;
};

// First match wins. The types after "txt" are those a browser insists on before it uses a
// stylesheet, a module script, a font or media at all.
constexpr std::array kContentTypes = {
    ContentTypeRow{"htm", "text/html"},         ContentTypeRow{"html", "text/html"},
    ContentTypeRow{"gif", "image/gif"},         ContentTypeRow{"bmp", "image/bmp"},
    ContentTypeRow{"jpg", "image/jpeg"},        ContentTypeRow{"jpeg", "image/jpeg"},
    ContentTypeRow{"txt", "text/plain"},        ContentTypeRow{"css", "text/css"},
    ContentTypeRow{"js", "text/javascript"},    ContentTypeRow{"mjs", "text/javascript"},
    ContentTypeRow{"json", "application/json"}, ContentTypeRow{"png", "image/png"},
    ContentTypeRow{"svg", "image/svg+xml"},     ContentTypeRow{"ico", "image/x-icon"},
    ContentTypeRow{"webp", "image/webp"},       ContentTypeRow{"pdf", "application/pdf"},
    ContentTypeRow{"wasm", "application/wasm"}, ContentTypeRow{"mp4", "video/mp4"},
    ContentTypeRow{"webm", "video/webm"},       ContentTypeRow{"mp3", "audio/mpeg"},
    ContentTypeRow{"woff2", "font/woff2"},      ContentTypeRow{"xml", "application/xml"},
};

constexpr std::string_view kUnknownType = "application/binary";

}  // namespace

std::string ContentTypeFromName(std::string_view fileName) {
  std::size_t dot = fileName.find_last_of(".\\:/");
  if (dot == std::string_view::npos || fileName[dot] != '.') return std::string(kUnknownType);
  // A lone dot matches nothing; otherwise the dot itself is not part of the extension.
  std::string_view extension = fileName.substr(dot + 1);
  for (const ContentTypeRow& row : kContentTypes) {
    if (platform::EqualsIgnoringAsciiCase(extension, row.extension))
      return std::string(row.contentType);
  }
  return std::string(kUnknownType);
}

}  // namespace engine
