/*
 * Checks ContentTypeFromName two ways. First against tables of names: known extensions map to
 * their types whatever their letter case, and anything else falls back to application/binary. Then
 * against the sample site's readme, whose rows must list exactly the extensions KnownContentTypes
 * holds, each with the type the function returns.
 */
#include "engine/ContentType.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace engine {
namespace {

// Upper and mixed case (".JPEG", ".HTM", ".Js", ".WOFF2", ".MOV") shows the extension is
// lower-cased before lookup, and ".htm" shows a name that is only an extension still gets a type.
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
      {"a.m4v", "video/mp4"},
      {"a.MOV", "video/quicktime"},
      {"a.mkv", "video/x-matroska"},
      {"a.ogv", "video/ogg"},
      {"a.m4a", "audio/mp4"},
      {"a.aac", "audio/aac"},
      {"a.wav", "audio/wav"},
      {"a.ogg", "audio/ogg"},
      {"a.oga", "audio/ogg"},
      {"a.opus", "audio/ogg"},
      {"a.flac", "audio/flac"},
      {"a.vtt", "text/vtt"},
      {"a.srt", "text/plain"},
      {"a.avif", "image/avif"},
      {"a.woff", "font/woff"},
      {"a.ttf", "font/ttf"},
      {"a.otf", "font/otf"},
      {"a.csv", "text/csv"},
      {"a.md", "text/markdown"},
  };
  // Streaming the name after a failed expectation identifies which row failed.
  for (const auto& [name, type] : cases) EXPECT_EQ(ContentTypeFromName(name), type) << name;
}

// Only the text after the last dot of the final name counts, and it must match exactly:
// "a.html.bak" ends in "bak", "dir.old\\readme" and "x/y.d/readme" have their dot in an earlier
// part, and "a.woff22", "a.htmlx", "a.mdx" and "a.m4" are near but not equal to known extensions.
TEST(ContentTypeFromName, UnknownOrMissingExtensionIsBinary) {
  const std::string_view names[] = {
      "a.html.bak", "dir.old\\readme", "x/y.d/readme", "c:a.b:stream", "name.", ".",     "readme",
      "",           "a.woff22",        "a.htmlx",      "a.h",          "a.",    "a.mdx", "a.m4",
  };
  for (std::string_view name : names)
    EXPECT_EQ(ContentTypeFromName(name), "application/binary") << name;
}

// Both ways: every row the readme shows is what is sent, and every type sent is shown.
TEST(ContentTypeFromName, SampleReadmeListsTheTypesThatAreSent) {
  // The readme is read from the folder the build passes in as TALIVEN_SITE_DIR, so the test checks
  // the readme the site actually ships.
  std::ifstream file(std::string(TALIVEN_SITE_DIR) + "/readme.txt");
  ASSERT_TRUE(file) << "no readme.txt in " << TALIVEN_SITE_DIR;
  // "  .jpg .jpeg      image/jpeg"
  const std::regex row(R"(^  ((?:\.\w+ )+) +(\w+/\S+)$)");
  std::set<std::string> listed;
  std::string line;
  while (std::getline(file, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    std::istringstream extensions(match[1].str());
    for (std::string extension; extensions >> extension;) {
      // insert reports false for an extension already seen, so an extension listed in two rows,
      // even with the same type, fails.
      EXPECT_TRUE(listed.insert(extension).second) << extension << " is listed twice";
      // Prefixing "a" turns ".jpeg" into the file name "a.jpeg" that ContentTypeFromName expects.
      EXPECT_EQ(ContentTypeFromName("a" + extension), match[2].str()) << line;
    }
  }
  // This is the reverse direction: each extension the code knows must appear somewhere in the
  // readme.
  for (const TContentTypeRow& known : KnownContentTypes()) {
    EXPECT_TRUE(listed.count("." + std::string(known.Extension)))
        << "." << known.Extension << " (" << known.ContentType << ") is not in the readme";
  }
}

}  // namespace
}  // namespace engine
