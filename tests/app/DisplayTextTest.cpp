#include "app/DisplayText.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

using namespace std::string_literals;

TEST(OneLineText, EscapesEveryControlByteAndKeepsTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain text, 100% kept ~", "plain text, 100% kept ~"},
      {"\r\n\t\0"s, "%0D%0A%09%00"},
      {"\x1f \x7e\x7f", "%1F ~%7F"},
      // Latin-1's control characters, but not the letters beside them.
      {"\x80\x85\x9f\xa0\xff", "%80%85%9F\xa0\xff"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(OneLineText(bytes), shown) << bytes;
}

}  // namespace
}  // namespace app
