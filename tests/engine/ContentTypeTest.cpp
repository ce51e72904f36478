#include "engine/ContentType.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace engine {
namespace {

TEST(ContentTypeFromName, ChoosesByLowerCasedExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/srv/www/PIC.JPEG", "image/jpeg"},
      {"a.HTM", "text/html"},
      {"a.html", "text/html"},
      {"a.gif", "image/gif"},
      {"a.bmp", "image/bmp"},
      {"a.jpg", "image/jpeg"},
      {"a.txt", "text/plain"},
      {".htm", "text/html"},
      {"a.css", "text/css"},
      {"a.Js", "text/javascript"},
      {"a.mjs", "text/javascript"},
      {"a.json", "application/json"},
      {"a.png", "image/png"},
      {"a.svg", "image/svg+xml"},
      {"a.ico", "image/x-icon"},
      {"a.webp", "image/webp"},
      {"a.pdf", "application/pdf"},
      {"a.wasm", "application/wasm"},
      {"a.mp4", "video/mp4"},
      {"a.webm", "video/webm"},
      {"a.mp3", "audio/mpeg"},
      {"a.WOFF2", "font/woff2"},
      {"a.xml", "application/xml"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(ContentTypeFromName(name), type) << name;
}

TEST(ContentTypeFromName, UnknownOrMissingExtensionIsBinary) {
  const std::string_view names[] = {
      "a.html.bak", "dir.old\\readme", "x/y.d/readme", "c:a.b:stream", "name.", ".", "readme",
      "",           "a.woff22",        "a.htmlx",      "a.h",          "a.",
  };
  for (std::string_view name : names)
    EXPECT_EQ(ContentTypeFromName(name), "application/binary") << name;
}

}  // namespace
}  // namespace engine
