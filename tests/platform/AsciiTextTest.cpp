#include "platform/AsciiText.h"

#include <gtest/gtest.h>

#include <string_view>
#include <tuple>

namespace platform {
namespace {

TEST(EqualsIgnoringAsciiCase, FoldsOnlyTheLettersAToZ) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"Content-Length:", "content-LENGTH:", true},
      {"", "", true},
      {"abc", "abcd", false},
      // Bytes 32 apart that are not letters must not be folded together.
      {"@", "`", false},
      {"[", "{", false},
      {"\\", "|", false},
      {"]", "}", false},
      {"^", "~", false},
      {"_", "\x7f", false},
      {"\xC4", "\xE4", false},
  };
  for (const auto& [a, b, equal] : cases) EXPECT_EQ(EqualsIgnoringAsciiCase(a, b), equal) << a;
}

// The two trims differ on purpose: a header value keeps a control byte, a typed field does not.
TEST(Trims, DropOnlyTheirOwnBytesAndOnlyAtTheEnds) {
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      // text, without blanks and TABs, without control bytes and blanks
      {" \t8080\t ", "8080", "8080"},
      {"\r\n 80 \x01", "\r\n 80 \x01", "80"},
      {"a b", "a b", "a b"},
      {" \t ", "", ""},
      {"", "", ""},
      {"\x7f\xC2\xA0", "\x7f\xC2\xA0", "\x7f\xC2\xA0"},
  };
  for (const auto& [text, blanks, controls] : cases) {
    EXPECT_EQ(TrimBlanksAndTabs(text), blanks) << text;
    EXPECT_EQ(TrimControlsAndBlanks(text), controls) << text;
  }
}

}  // namespace
}  // namespace platform
