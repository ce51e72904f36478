#include "engine/ContentType.h"

#include "platform/AsciiText.h"

#include <array>
#include <cstddef>

namespace engine {
namespace {

// First match wins. The types after "txt" are those a browser insists on before it uses a
// stylesheet, a module script, a font or media at all; the media and subtitle types also let a
// player know what it is given before it reads the file.
constexpr std::array kContentTypes = {
    TContentTypeRow{"htm", "text/html"},         TContentTypeRow{"html", "text/html"},
    TContentTypeRow{"gif", "image/gif"},         TContentTypeRow{"bmp", "image/bmp"},
    TContentTypeRow{"jpg", "image/jpeg"},        TContentTypeRow{"jpeg", "image/jpeg"},
    TContentTypeRow{"txt", "text/plain"},        TContentTypeRow{"css", "text/css"},
    TContentTypeRow{"js", "text/javascript"},    TContentTypeRow{"mjs", "text/javascript"},
    TContentTypeRow{"json", "application/json"}, TContentTypeRow{"png", "image/png"},
    TContentTypeRow{"svg", "image/svg+xml"},     TContentTypeRow{"ico", "image/x-icon"},
    TContentTypeRow{"webp", "image/webp"},       TContentTypeRow{"pdf", "application/pdf"},
    TContentTypeRow{"wasm", "application/wasm"}, TContentTypeRow{"mp4", "video/mp4"},
    TContentTypeRow{"webm", "video/webm"},       TContentTypeRow{"mp3", "audio/mpeg"},
    TContentTypeRow{"woff2", "font/woff2"},      TContentTypeRow{"xml", "application/xml"},
    TContentTypeRow{"m4v", "video/mp4"},         TContentTypeRow{"mov", "video/quicktime"},
    TContentTypeRow{"mkv", "video/x-matroska"},  TContentTypeRow{"ogv", "video/ogg"},
    TContentTypeRow{"m4a", "audio/mp4"},         TContentTypeRow{"aac", "audio/aac"},
    TContentTypeRow{"wav", "audio/wav"},         TContentTypeRow{"ogg", "audio/ogg"},
    TContentTypeRow{"oga", "audio/ogg"},         TContentTypeRow{"opus", "audio/ogg"},
    TContentTypeRow{"flac", "audio/flac"},       TContentTypeRow{"vtt", "text/vtt"},
    TContentTypeRow{"srt", "text/plain"},        TContentTypeRow{"avif", "image/avif"},
    TContentTypeRow{"woff", "font/woff"},        TContentTypeRow{"ttf", "font/ttf"},
    TContentTypeRow{"otf", "font/otf"},          TContentTypeRow{"csv", "text/csv"},
    TContentTypeRow{"md", "text/markdown"},
};

constexpr std::string_view kUnknownType = "application/binary";

}  // namespace

std::string ContentTypeFromName(std::string_view fileName) {
  std::size_t dot = fileName.find_last_of(".\\:/");
  if (dot == std::string_view::npos || fileName[dot] != '.') return std::string(kUnknownType);
  // A lone dot matches nothing; otherwise the dot itself is not part of the extension.
  std::string_view extension = fileName.substr(dot + 1);
  for (const TContentTypeRow& row : kContentTypes) {
    if (platform::EqualsIgnoringAsciiCase(extension, row.Extension))
      return std::string(row.ContentType);
  }
  return std::string(kUnknownType);
}

std::span<const TContentTypeRow> KnownContentTypes() {
  return kContentTypes;
}

}  // namespace engine
