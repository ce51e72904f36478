/*
 * Tests the URL helpers: which bytes count as hex digits, ReadHex reading a bounded run of digits
 * after blanks, DecodeUrl turning percent escapes into bytes, and GetFormValue finding a named
 * field in form data and decoding its value. The expected values pin down edge cases: a percent
 * with too few bytes after it, escapes whose digits are not hex, and fields that lack an equals
 * sign.
 */
#include "engine/UrlDecode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace engine {
namespace {

using namespace std::string_literals;

// Every byte value from 0 to 255 is checked, so no byte outside the 22 listed can pass as a digit.
TEST(HexDigits, RecogniseExactlyTheTwentyTwoDigitBytes) {
  const std::string digits = "0123456789ABCDEFabcdef";
  for (int ch = 0; ch < 256; ++ch) {
    bool isDigit = digits.find(static_cast<char>(ch)) != std::string::npos;
    EXPECT_EQ(IsHexDigit(static_cast<unsigned char>(ch)), isDigit) << "byte " << ch;
  }
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(HexDigitValue(static_cast<unsigned char>(digits[i])), i);
    if (i >= 10) {
      // The lower-case letters sit six places after their upper-case forms in digits, so digits[i
      // + 6] is the same value in lower case.
      EXPECT_EQ(HexDigitValue(static_cast<unsigned char>(digits[i + 6])), i);
    }
  }
}

struct ReadHexCase {
  std::string text;
  int count;
  std::int32_t expected;
};

// Blanks use up count: "  4" with count 2 reads only the blanks and gives 0. A tab is not skipped,
// a NUL or any other non-digit ends the reading, and digits past count are ignored.
TEST(ReadHex, SkipsBlanksThenReadsDigitsWithinCount) {
  const ReadHexCase cases[] = {
      {"ff", 2, 255},
      {"1f", 1, 1},
      {"  1f", 4, 31},
      {" 4", 2, 4},
      {"  4", 2, 0},
      {"4g", 2, 4},
      {"zz", 2, 0},
      {"\t4", 2, 0},
      {"\0"
       "41"s,
       3, 0},
      {"41", 0, 0},
      {"ffffffff", 8, -1},
      {"123456789", 9, 0x23456789},
  };
  for (const ReadHexCase& c : cases) {
    EXPECT_EQ(ReadHex(c.text.data(), c.count), c.expected) << c.text << " count " << c.count;
  }
  // ReadHexPair reads exactly two digits, so "41ff" gives 0x41.
  EXPECT_EQ(ReadHexPair("41ff"), 0x41);
}

// An escape is decoded whenever two bytes follow the percent, with ReadHex reading those two:
// "%4g" gives 4, and "%%41" decodes "%4" to 0 and then keeps the "1". With fewer than two bytes
// left the percent stays as it is, and '+' is never turned into a blank here.
TEST(DecodeUrl, DecodesEscapesAndLeavesTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"a%41b", "aAb"},
      {"%41%42", "AB"},
      {"%2e%2E", ".."},
      {"a+b", "a+b"},
      {"100%", "100%"},
      {"50%4", "50%4"},
      {"%%", "%%"},
      {"%4g", "\x04"},
      {"%zz", "\0"s},
      {"% 4", "\x04"},
      {"%%41",
       "\0"
       "1"s},
      {"a%00b", "a\0b"s},
      {"%ff%FF", "\xff\xff"},
      {"", ""},
      {"%2F..%2F", "/../"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(DecodeUrl(text), expected) << text;
}

// Only the view's length counts: with 3 bytes "%4" has one byte after the percent and is kept, and
// with 4 bytes only "41" is read, never the "42" that follows in memory.
TEST(DecodeUrl, StopsAtTheEndOfItsTextEvenWhenDigitsFollowInMemory) {
  const char buffer[] = "x%4142";
  EXPECT_EQ(DecodeUrl(std::string_view(buffer, 3)), "x%4");
  EXPECT_EQ(DecodeUrl(std::string_view(buffer, 4)), "xA");
}

struct FormCase {
  std::string data;
  std::string name;
  bool found;
  std::string value;
};

// Names match without regard to ASCII case but must match whole, the first match wins, and names
// are not decoded. Values turn '+' into a blank and decode escapes; "a%4&b" shows an escape can
// take the '&' as one of its two bytes. A field without '=' matches with an empty value, while
// "flag&FirstName=Jo" finds nothing.
TEST(GetFormValue, FindsTheFirstFieldOfThatName) {
  const FormCase cases[] = {
      {"FirstName=John&LastName=Smith", "LastName", true, "Smith"},
      {"FirstName=John&LastName=Smith", "lastname", true, "Smith"},
      {"FirstName=John&LastName=Smith", "FirstName", true, "John"},
      {"FirstName=John&LastName=Smith", "Middle", false, ""},
      {"FirstName=A+B%2BC", "FirstName", true, "A B+C"},
      {"FirstName=&LastName=X", "FirstName", true, ""},
      {"FirstName", "FirstName", true, ""},
      {"flag&FirstName=Jo", "FirstName", false, ""},
      {"FirstName=a%4&b", "FirstName", true,
       "a\x04"
       "b"},
      {"FirstName=50%", "FirstName", true, "50%"},
      {"FirstName=5%4", "FirstName", true, "5%4"},
      {"FirstName=5%&", "FirstName", true, "5%&"},
      {"FirstName=Ann&FirstName=Bob", "FirstName", true, "Ann"},
      {"First=1&FirstNameX=2&FirstName=3", "FirstName", true, "3"},
      {"x=1&FirstName=%00z&y=2", "FirstName", true, "\0z"s},
      {"%46irstName=1", "FirstName", false, ""},
      {"\xC4=1", "\xE4", false, ""},
      {"", "FirstName", false, ""},
      {"=v", "", false, ""},
  };
  for (const FormCase& c : cases) {
    // Starting from "stale" shows that a miss also empties value.
    std::string value = "stale";
    EXPECT_EQ(GetFormValue(c.data.c_str(), c.name, value), c.found) << c.data << " / " << c.name;
    EXPECT_EQ(value, c.value) << c.data << " / " << c.name;
  }
}

TEST(GetFormValue, AbsentDataGivesFalseAndEmptyValue) {
  std::string value = "stale";
  EXPECT_FALSE(GetFormValue(nullptr, "FirstName", value));
  EXPECT_EQ(value, "");
}

}  // namespace
}  // namespace engine
