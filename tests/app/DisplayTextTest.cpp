/*
 * Tests two line helpers: OneLineText writes each control byte, including 0x7F and 0x80 to 0x9F,
 * as % with two upper-case hex digits and keeps every other byte, even %; PostedDataLine quotes a
 * posted body in one such line.
 */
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

TEST(PostedDataLine, ShowsAFormWholeAndALongBodyCappedWithItsLength) {
  const std::string a999(999, 'a');
  // The body stops at a zero byte; up to 1000 bytes show whole, more are cut to 1000 with the full
  // length after, e.g. 999 'a' plus CR LF is 1001 bytes and shows the CR as %0D.
  const std::pair<std::string, std::string> cases[] = {
      {"", "Data: ''"},
      {"FirstName=Ann&LastName=Smith", "Data: 'FirstName=Ann&LastName=Smith'"},
      {"a\r\n\0b"s, "Data: 'a%0D%0A'"},  // up to a zero byte
      {a999 + "b", "Data: '" + a999 + "b'"},
      {a999 + "\r\n", "Data: '" + a999 + "%0D' ... (1001 bytes)"},
      {"x\0"s + std::string(3000, 'y'), "Data: 'x' ... (3002 bytes)"},
  };
  for (const auto& [received, line] : cases) {
    EXPECT_EQ(PostedDataLine(received), line) << received.size() << " bytes";
  }
}

}  // namespace
}  // namespace app
