#include "platform/AsciiCase.h"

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

}  // namespace
}  // namespace platform
